#include "face/picture_change.h"

#include "gpu/gl.h"

bool PictureChange::Setup() {
    Release();
    if (hist_[0].Create(1, 1, GL_RGBA32F, false, 1) && hist_[1].Create(1, 1, GL_RGBA32F, false, 1)) return true;
    Release();
    return false;
}

void PictureChange::Release() {
    hist_[0].Destroy();
    hist_[1].Destroy();
    current_ = 0;
    stillReadings_ = 0;
}
