// The outside OCR library's one entry ("AspriseOCR.dll", linked at load
// time): reads the letters in a picture file and answers them as a GBK
// text that the library owns and keeps until the next call. The picture
// type -1 means "any format". A picture that cannot be read gives "".
#pragma once

extern "C" {
__attribute__((visibility("default"))) const char* OCR(const char* file, int type);
}
