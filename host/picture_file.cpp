/*
 * Reads PNG and JPEG files into straight-alpha RGBA pictures and writes such pictures out.
 * ReadPicture picks the decoder from the first bytes, WritePicture the encoder from the name. Both
 * decoders check the size in the header before allocating the picture; the JPEG one also applies
 * the EXIF orientation. libpng reports failure by return value, libjpeg by a callback that jumps
 * back into the calling function, and both end as false with one line in error.
 */
#include "host/picture_file.h"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "host/exif_orientation.h"

namespace {

// Larger pictures are refused before any allocation, on the size their
// header claims: no GL texture holds a longer side, and the effect's targets
// for more pixels than this would not fit a host's memory.
constexpr uint32_t kMaxSide = 16384;
// 16384 x 4096 is exactly this limit and passes, 16384 x 4097 does not; at four bytes a pixel a
// picture takes at most 256 MiB.
constexpr uint64_t kMaxPixels = 8192ull * 8192ull;

bool SizeAccepted(const std::string& path, uint32_t width, uint32_t height, std::string* error) {
    if (width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
        uint64_t(width) * height <= kMaxPixels)
        return true;
    char size[160];
    std::snprintf(size, sizeof(size),
                  " claims %ux%u pixels; velvora takes at most %u pixels a side and %llu megapixels in all",
                  width, height, kMaxSide, static_cast<unsigned long long>(kMaxPixels >> 20));
    *error = "'" + path + "'" + size;
    return false;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Upper or lower case does not matter. WritePicture sends every name that fails this test to the
// JPEG writer.
bool IsPng(const std::string& path) { return EndsWith(Lower(path), ".png"); }

struct FileCloser {
    void operator()(FILE* file) const {
        if (file != nullptr) std::fclose(file);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

File OpenFile(const std::string& path, const char* mode, std::string* error) {
    File file(std::fopen(path.c_str(), mode));
    if (!file) *error = "cannot open '" + path + "': " + std::strerror(errno);
    return file;
}

bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
    File file = OpenFile(path, "rb", error);
    if (!file) return false;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get())) {
        *error = "'" + path + "' is not a readable PNG picture: " + image.message;
        return false;
    }
    // Only the header has been parsed here. libpng frees its state itself when a call fails or the
    // read finishes, but not when reading stops in between, hence png_image_free.
    if (!SizeAccepted(path, image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    // The begin call filled in the file's own format; replacing it makes libpng convert palette,
    // grey and 16-bit pictures to 8-bit RGBA. The row stride of 0 below means tightly packed rows,
    // as Picture stores them.
    image.format = PNG_FORMAT_RGBA;
    picture->Resize(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
        *error = "'" + path + "' is a corrupt PNG picture: " + image.message;
        *picture = Picture();
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
        *error = "cannot write '" + path + "': " + image.message;
        return false;
    }
    return true;
}

// libjpeg reports errors through a callback that must not return.
struct JpegError {
    // Has to stay the first member: JpegErrorExit casts libjpeg's pointer to the manager back to
    // the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// A truncated file is only a warning to libjpeg, which fills the rest with
// grey; for us it is a corrupt picture.
void JpegWarning(j_common_ptr info, int level) {
    // Negative levels are warnings, the others trace messages. Everything but the early end of
    // file is dropped, so a JPEG with other recoverable damage still loads.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(info);
}

bool ReadJpeg(const std::string& path, Picture* picture, std::string* error) {
    File file = OpenFile(path, "rb", error);
    if (!file) return false;
    jpeg_decompress_struct info;
    JpegError jpegError;
    info.err = jpeg_std_error(&jpegError.manager);
    jpegError.manager.error_exit = JpegErrorExit;
    jpegError.manager.emit_message = JpegWarning;
    // setjmp returns 0 now and 1 when JpegErrorExit jumps here. The jump runs no destructors, so
    // no object that needs one may be created after this line and still be alive at a libjpeg call
    // that can fail; file was made before and is closed by the return.
    if (setjmp(jpegError.jump)) {
        jpeg_destroy_decompress(&info);
        *error = "'" + path + "' is not a readable JPEG picture: " + jpegError.message;
        *picture = Picture();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    // Must precede jpeg_read_header, which skips markers it was not asked to keep.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);  // EXIF, for the orientation
    jpeg_read_header(&info, TRUE);
    if (!SizeAccepted(path, info.image_width, info.image_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Several APP1 markers may be present, so the search goes on until one gives an orientation
    // other than 1. It has to happen before jpeg_finish_decompress, which drops the saved markers.
    int orientation = 1;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && orientation == 1)
            orientation = ExifOrientation(marker->data, marker->data_length);
    // Set after jpeg_read_header, which picks its own default, and before decompression starts.
    // Four bytes a pixel match Picture's rows, with alpha 255.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    picture->Resize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {picture->Row(static_cast<int>(info.output_scanline))};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (orientation != 1) *picture = Upright(*picture, orientation);
    return true;
}

bool WriteJpeg(const std::string& path, const Picture& picture, std::string* error) {
    File file = OpenFile(path, "wb", error);
    if (!file) return false;
    jpeg_compress_struct info;
    JpegError jpegError;
    info.err = jpeg_std_error(&jpegError.manager);
    jpegError.manager.error_exit = JpegErrorExit;
    if (setjmp(jpegError.jump)) {
        jpeg_destroy_compress(&info);
        *error = "cannot write '" + path + "': " + jpegError.message;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 4;
    // The fourth byte is skipped, so alpha is lost and a transparent pixel shows its straight
    // colour. jpeg_set_defaults derives its settings from this colour space and so comes after it.
    info.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t*>(picture.Row(static_cast<int>(info.next_scanline)))};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The File deleter ignores the result of fclose, so a failed write, as on a full disk, has to
    // be noticed here.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool IsPictureFileName(const std::string& path) {
    std::string lower = Lower(path);
    return EndsWith(lower, ".png") || EndsWith(lower, ".jpg") || EndsWith(lower, ".jpeg");
}

// The content decides, not the name: a PNG saved as .jpg still reads.
bool ReadPicture(const std::string& path, Picture* picture, std::string* error) {
    unsigned char magic[4] = {0, 0, 0, 0};
    {
        // Closed at the end of this block; the chosen reader opens the path again and starts at
        // the first byte.
        File file = OpenFile(path, "rb", error);
        if (!file) return false;
        if (std::fread(magic, 1, sizeof(magic), file.get()) != sizeof(magic)) {
            *error = "'" + path + "' is not a PNG or JPEG picture (too short)";
            return false;
        }
    }
    if (magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G') return ReadPng(path, picture, error);
    if (magic[0] == 0xFF && magic[1] == 0xD8) return ReadJpeg(path, picture, error);
    *error = "'" + path + "' is not a PNG or JPEG picture";
    return false;
}

bool WritePicture(const std::string& path, const Picture& picture, std::string* error) {
    // Refused before WriteJpeg opens the file, which would empty an existing one.
    if (picture.Empty()) {
        *error = "nothing to write to '" + path + "'";
        return false;
    }
    return IsPng(path) ? WritePng(path, picture, error) : WriteJpeg(path, picture, error);
}
