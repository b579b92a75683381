# The page's zlib, libpng and giflib: built with Emscripten from the sources Debian builds the
# installed packages from, at their installed versions (tools/debian_sources.sh fetches, checks
# and unpacks them into the build folder, once), so that the page's converter writes the same
# bytes as nubrix-convert. The targets carry the names find_package gives the native build:
# ZLIB::ZLIB, PNG::PNG and GIF::GIF.
enable_language(C)
set(CMAKE_C_FLAGS_RELEASE "-Oz -flto")

set(packages zlib1g-dev libpng-dev libgif-dev)
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/debian_sources.sh ${PROJECT_BINARY_DIR}/debian-sources ${packages}
  OUTPUT_VARIABLE folders
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR
    "The page's converter writes PNG and GIF with zlib, libpng and giflib built from Debian's "
    "sources of the installed ${packages}, and those sources could not be had (the reason is "
    "above). The page is not built without them.")
endif()
string(REPLACE "\n" ";" folders "${folders}")
list(GET folders 0 zlib)
list(GET folders 1 libpng)
list(GET folders 2 giflib)
message(STATUS "The page's zlib, libpng and giflib: ${zlib}, ${libpng}, ${giflib}")

# The sources are another project's: built as they are, their warnings not ours.
function(nubrix_debian_library name folder)
  list(TRANSFORM ARGN PREPEND ${folder}/ OUTPUT_VARIABLE sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} SYSTEM PUBLIC ${folder})
  target_compile_options(${name} PRIVATE -w)
endfunction()

# What libpng calls of zlib: the streams, the checksums.
nubrix_debian_library(nubrix_zlib ${zlib}
  adler32.c crc32.c deflate.c inffast.c inflate.c inftrees.c trees.c zutil.c)
add_library(ZLIB::ZLIB ALIAS nubrix_zlib)

# libpng's own configuration, as its configure script makes it by default (what Debian's package
# installs): the prebuilt one with the version of the zlib it is built with.
file(READ ${libpng}/scripts/pnglibconf.h.prebuilt configuration)
file(STRINGS ${zlib}/zlib.h vernum REGEX "^#define ZLIB_VERNUM ")
string(REGEX REPLACE "^#define ZLIB_VERNUM ([0-9a-fx]+).*" "\\1" vernum "${vernum}")
string(REGEX REPLACE "#define PNG_ZLIB_VERNUM [^\n]*" "#define PNG_ZLIB_VERNUM ${vernum}" configuration
                     "${configuration}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/libpng/pnglibconf.h CONTENT "${configuration}" @ONLY)
nubrix_debian_library(nubrix_libpng ${libpng}
  png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c
  pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
target_include_directories(nubrix_libpng SYSTEM PUBLIC ${PROJECT_BINARY_DIR}/libpng)
target_link_libraries(nubrix_libpng PUBLIC nubrix_zlib)
add_library(PNG::PNG ALIAS nubrix_libpng)

nubrix_debian_library(nubrix_giflib ${giflib}
  dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_hash.c openbsd-reallocarray.c)
add_library(GIF::GIF ALIAS nubrix_giflib)
