/* Loads Debian's AFL++ GCC instrumentation pass into this machine's gcc.
 *
 * The pass (/usr/lib/afl/afl-gcc-pass.so) refuses any gcc whose build
 * description differs from the one it was built against by a single byte:
 * Debian rebuilt gcc-12 as 12.2.0-14+deb12u1, the pass still names
 * 12.2.0-14, so afl-g++-fast stops with "GCC and plugin have incompatible
 * versions, expected GCC 12.2.0, is 12.2.0". Same release, same plugin ABI.
 * scripts/fuzz.sh builds this file as afl-gcc-pass.so in a folder of its own
 * (AFL_PATH) beside links to the rest of /usr/lib/afl. gcc loads it as the
 * pass; it loads the real pass and hands it gcc's version with the build
 * description the real pass carries. Every other field (release, date,
 * phase) must still match, so a different gcc release is still refused.
 * VELMORA_AFL_REAL_PASS names another real pass. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* gcc-plugin.h's struct plugin_gcc_version, without the plugin headers. */
struct plugin_gcc_version {
  const char *basever;
  const char *datestamp;
  const char *devphase;
  const char *revision;
  const char *configuration_arguments;
};

int plugin_is_GPL_compatible = 1;

/* The build description stored in the real pass ("../src/configure ..."),
 * or NULL. */
static const char *StoredConfiguration(const char *path) {
  static const char key[] = "../src/configure ";
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  char *all = NULL;
  size_t total = 0, n;
  char block[65536];
  while ((n = fread(block, 1, sizeof block, f)) > 0) {
    char *grown = realloc(all, total + n + 1);
    if (!grown) break;
    all = grown;
    memcpy(all + total, block, n);
    total += n;
  }
  fclose(f);
  if (!all) return NULL;
  all[total] = '\0';
  for (size_t i = 0; i + sizeof key - 1 <= total; ++i)
    if (memcmp(all + i, key, sizeof key - 1) == 0) return all + i; /* kept for the compiler's lifetime */
  free(all);
  return NULL;
}

int plugin_init(void *info, struct plugin_gcc_version *version) {
  const char *real = getenv("VELMORA_AFL_REAL_PASS");
  if (!real || !*real) real = "/usr/lib/afl/afl-gcc-pass.so";
  void *pass = dlopen(real, RTLD_NOW | RTLD_GLOBAL);
  if (!pass) {
    fprintf(stderr, "afl pass shim: %s\n", dlerror());
    return 1;
  }
  int (*init)(void *, struct plugin_gcc_version *);
  *(void **)&init = dlsym(pass, "plugin_init");
  if (!init) {
    fprintf(stderr, "afl pass shim: %s has no plugin_init\n", real);
    return 1;
  }
  struct plugin_gcc_version given = *version;
  const char *stored = StoredConfiguration(real);
  if (stored) given.configuration_arguments = stored;
  return init(info, &given);
}
