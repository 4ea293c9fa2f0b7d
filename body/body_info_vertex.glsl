// Vertex-stage piece for a picture pass built with BODY_INFO_FLAT: passes the
// person mask's info row (BodyInfo, texels 0..5 of row 144) to the fragment
// stage as flat inputs. Every primitive reads the same six texels, so the
// fragments get exactly what their own fetches would give.
uniform sampler2D BodyM;

flat out vec4 vBodyInfo[6];

void PassBodyInfo()
{
    for (int i = 0; i < 6; ++i) vBodyInfo[i] = texelFetch(BodyM, ivec2(i, 144), 0);
}
