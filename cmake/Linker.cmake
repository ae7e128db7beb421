# The linker: lld when the compiler can use it. The test programs are many
# and large (debug information, sanitizers); lld links them several times
# faster than the default linker, which keeps a build on two cores short.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" VELMORA_HAVE_LLD)
if(VELMORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
