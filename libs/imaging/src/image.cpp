/*
 * Builds the message texts of the two imaging error types. An icon file error of kind Imaging
 * passes on the text of the image error it carries, so decoder messages reach the caller
 * unchanged.
 */
#include "imaging/image.h"

namespace vm {

std::string ImagingError::text() const {
    switch (kind) {
    case Kind::UnsupportedFormat: return "unsupported image format (use PNG or ICNS)";
    case Kind::TooLarge: return "the image is larger than " + std::to_string(kMaxImageSide) + " pixels";
    case Kind::InvalidPng: return "the PNG data is not valid: " + detail;
    case Kind::DamagedIcns: return "the ICNS file is damaged or has no usable images";
    }
    // Reached only when kind holds a value outside its enumerators.
    return {};
}

std::string IconFileError::text() const {
    switch (kind) {
    case Kind::FileAccess: return "could not read or write the icon file: " + system_text;
    case Kind::TooLarge: return "the file is too large (the limit is 16 MB)";
    case Kind::Imaging: return imaging.text();
    }
    return {};
}

}  // namespace vm
