// libjpeg, loaded the first time a JPEG image is read or written instead of
// when the program starts. The client shows its windows long before anyone
// opens a JPEG (most runs never do), and a start-up library costs its loading,
// its relocations and a longer symbol search for every other library. Every
// libjpeg function the program calls goes through the table below: a direct
// call left anywhere brings the library back into the program's start
// (readelf -d on the program lists it again).
//
//   const TJpegLibrary& jpeg = JpegLibrary();   // loads on the first call, any thread
//   jpeg.jpeg_std_error(&err.pub);
//
// The header's macros that stand for a call (jpeg_create_decompress,
// jpeg_create_compress) expand to the function they stand for: call that
// function through the table with the macro's arguments instead.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "SysUtils.h"

// Every libjpeg function the program calls.
#define QM_JPEG_FUNCTIONS(X) \
  X(jpeg_CreateCompress) \
  X(jpeg_CreateDecompress) \
  X(jpeg_destroy_compress) \
  X(jpeg_destroy_decompress) \
  X(jpeg_finish_compress) \
  X(jpeg_finish_decompress) \
  X(jpeg_mem_dest) \
  X(jpeg_mem_src) \
  X(jpeg_read_header) \
  X(jpeg_read_scanlines) \
  X(jpeg_set_colorspace) \
  X(jpeg_set_defaults) \
  X(jpeg_set_quality) \
  X(jpeg_start_compress) \
  X(jpeg_start_decompress) \
  X(jpeg_std_error) \
  X(jpeg_write_scanlines)

struct TJpegLibrary {
#define QM_JPEG_SLOT(name) decltype(&::name) name = nullptr;
  QM_JPEG_FUNCTIONS(QM_JPEG_SLOT)
#undef QM_JPEG_SLOT
};

// The file the program opens: the ABI whose headers it was built with.
inline constexpr const char* kJpegLibraryFile = "libjpeg.so.62";

// The loaded library. The first call loads kJpegLibraryFile and finds every
// function; it runs once, whichever thread calls first. Raises EJPEG
// "JPEG error: the JPEG codec could not be loaded: <reason>" when the library
// or one of its functions is missing; every later call raises the same.
const TJpegLibrary& JpegLibrary();

// One attempt to load FileName, with no caching: Error is empty when every
// function was found, else the reason. A library that lacks a function is
// closed again. JpegLibrary() is this with kJpegLibraryFile, done once.
struct TJpegLibraryLoad {
  TJpegLibrary Functions;
  String Error;
};
TJpegLibraryLoad LoadJpegLibrary(const char* FileName);
