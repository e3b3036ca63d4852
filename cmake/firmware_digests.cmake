# Writes the SHA-256 digests of the firmware image files FILES (a list) into STAMP, only
# when they differ from what STAMP holds, so that the ingest reruns exactly when an image's
# content changes, whatever the files' timestamps.
set(text "")
foreach(path IN LISTS FILES)
  if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    file(SHA256 "${path}" digest)
  else()
    set(digest "absent")
  endif()
  string(APPEND text "${digest}  ${path}\n")
endforeach()
set(old "")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${STAMP}" "${text}")
endif()
