/* quillon_c_caller: a plain C caller of the grading dispatcher's export, as
 * the exam client and the workstation check call it.
 *
 *   quillon_c_caller <libQuillon.so> <exam folder> <paper key> <ticket>
 *                    <buffer size> <output prefix>
 *
 * Loads the library, looks up "Quillon", calls it twice in a row with fresh
 * zeroed buffers and writes, per call n, <prefix>.<n>.buf (the results
 * buffer), <prefix>.<n>.log (the log text up to its NUL) and prints
 * "call <n>: result=<0|1> total=<%.4f> speed=<text> ticket=<text>". */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*QuillonFn)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int, const char*,
                         int, int, char*);

static int WriteFile(const char* path, const void* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  size_t n = fwrite(data, 1, size, f);
  fclose(f);
  return n == size;
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s <library> <exam folder> <key> <ticket> <buffer size> <prefix>\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  QuillonFn quillon = (QuillonFn)dlsym(library, "Quillon");
  if (!quillon) {
    fprintf(stderr, "no export Quillon\n");
    return 1;
  }
  unsigned size = (unsigned)strtoul(argv[5], NULL, 10);
  int key = atoi(argv[3]);
  for (int call = 1; call <= 2; ++call) {
    unsigned char* buffer = calloc(size ? size : 1, 1);
    char* log = calloc(65536, 1);
    char speed[33] = {0};
    char ticket[64] = {0};
    double total = -1.0;
    strncpy(ticket, argv[4], sizeof ticket - 1);
    int ok = quillon(buffer, size, &total, log, 5, 0, ticket, "Test", 0, 1, key, argv[2], 0, 30, speed);
    char path[4096];
    snprintf(path, sizeof path, "%s.%d.buf", argv[6], call);
    WriteFile(path, buffer, size);
    snprintf(path, sizeof path, "%s.%d.log", argv[6], call);
    WriteFile(path, log, strlen(log));
    printf("call %d: result=%d total=%.4f speed=%s ticket=%s\n", call, ok ? 1 : 0, total, speed, ticket);
    free(buffer);
    free(log);
  }
  dlclose(library);
  return 0;
}
