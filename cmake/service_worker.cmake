# cmake -DFOLDER=SITE -DFILES="A;B;..." -DLATER="C;..." -DTEMPLATE=web/sw.js -P
# service_worker.cmake: writes FOLDER/sw.js from the template, with the site's files, those of them
# the page loads only later, and a hash of their contents, so that a new build is a new worker with
# a cache of its own.
set(hashes "")
foreach(file ${FILES})
  file(SHA256 ${FOLDER}/${file} hash)
  string(APPEND hashes "${file}:${hash}\n")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 NUBRIX_BUILD_HASH)
list(JOIN FILES " " NUBRIX_SITE_FILES)
list(JOIN LATER " " NUBRIX_LATER_FILES)
configure_file(${TEMPLATE} ${FOLDER}/sw.js @ONLY)
