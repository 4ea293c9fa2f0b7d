// The output pass while the whole-body skin path is off: the host picture
// alone, exactly as the full pass writes it then, without the body path's
// code (which a GPU that runs both sides of a branch would pay for).
out vec4 o;

void main() { o = OutputPixel(gl_FragCoord.xy - Vp.xy); }
