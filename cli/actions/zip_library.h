// libzip as --epub calls it: a table of the functions it uses, filled on
// first use from the shared library, opened then with dlopen. A run that
// reads no book never maps libzip, nor the libcrypto, libbz2 and zlib that
// it needs, whose loading and relocation are a large part of a short run
// (bash tools/run_call_benchmark.sh, "whole processes"). zip.h gives the
// types, the constants and, through decltype, each entry's signature.
#pragma once

#include <zip.h>

#include <string>

namespace syllabix::cli {

struct ZipLibrary {
  /*  1 */ decltype(&::zip_open) zip_open;
  /*  2 */ decltype(&::zip_discard) zip_discard;
  /*  3 */ decltype(&::zip_close) zip_close;
  /*  4 */ decltype(&::zip_strerror) zip_strerror;
  /*  5 */ decltype(&::zip_get_num_entries) zip_get_num_entries;
  /*  6 */ decltype(&::zip_get_name) zip_get_name;
  /*  7 */ decltype(&::zip_name_locate) zip_name_locate;
  /*  8 */ decltype(&::zip_stat_index) zip_stat_index;
  /*  9 */ decltype(&::zip_fopen_index) zip_fopen_index;
  /* 10 */ decltype(&::zip_fread) zip_fread;
  /* 11 */ decltype(&::zip_fclose) zip_fclose;
  /* 12 */ decltype(&::zip_file_strerror) zip_file_strerror;
  /* 13 */ decltype(&::zip_error_init) zip_error_init;
  /* 14 */ decltype(&::zip_error_init_with_code) zip_error_init_with_code;
  /* 15 */ decltype(&::zip_error_strerror) zip_error_strerror;
  /* 16 */ decltype(&::zip_error_fini) zip_error_fini;
  /* 17 */ decltype(&::zip_source_buffer_create) zip_source_buffer_create;
  /* 18 */ decltype(&::zip_open_from_source) zip_open_from_source;
  /* 19 */ decltype(&::zip_source_keep) zip_source_keep;
  /* 20 */ decltype(&::zip_source_free) zip_source_free;
  /* 21 */ decltype(&::zip_source_buffer) zip_source_buffer;
  /* 22 */ decltype(&::zip_source_zip) zip_source_zip;
  /* 23 */ decltype(&::zip_dir_add) zip_dir_add;
  /* 24 */ decltype(&::zip_file_add) zip_file_add;
  /* 25 */ decltype(&::zip_set_file_compression) zip_set_file_compression;
  /* 26 */ decltype(&::zip_file_set_mtime) zip_file_set_mtime;
  /* 27 */ decltype(&::zip_source_open) zip_source_open;
  /* 28 */ decltype(&::zip_source_stat) zip_source_stat;
  /* 29 */ decltype(&::zip_source_read) zip_source_read;
  /* 30 */ decltype(&::zip_source_close) zip_source_close;
  /* 31 */ decltype(&::zip_fdopen) zip_fdopen;
  /* 32 */ decltype(&::zip_source_function_create) zip_source_function_create;
};

// The table, every entry set; loaded on the first call, which later calls
// share (the library stays mapped until the process ends). Null when the
// library can't be opened or lacks one of the functions, with the loader's
// reason in problem ("libzip.so.4: cannot open shared object file: ...").
const ZipLibrary* loadZipLibrary(std::string& problem);

}  // namespace syllabix::cli
