// The sanitizer settings every test program starts with; ASAN_OPTIONS in the
// environment still overrides each setting it names.
//
// LeakSanitizer's record of dynamic TLS (the blocks glibc allocates for
// libraries loaded at run time, such as Qt's platform plugins) is off. GCC
// 12's runtime takes a block that starts 16 bytes into a page for a glibc
// 2.19-2.24 block and reads its range from the two words before it, which are
// the allocator's own header: the tracer then dies scanning a wild range at
// exit. With glibc 2.25 and later the record holds no other range, and the
// blocks are ordinary heap blocks reached from the thread's DTV, so no root
// is lost.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif
