# Writes the site's service worker: sw.js from TEMPLATE with the list of
# every file in SITE (but itself) and a version made of their contents, so
# any change to the site makes a new cache and the old one goes.
#   cmake -DSITE=... -DTEMPLATE=... -P precache.cmake
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(FILES "")
set(digests "")
foreach(file ${files})
  file(SHA256 "${SITE}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND FILES "  '${file}',\n")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING "${all}" 0 16 VERSION)
# Written only when it changes.
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
