# What a build tells about itself: the version (the project's, the one
# place it is set) and SYLLABIX_SUPPORT_LINE, in the message table through
# a generated header, and on Windows in a VERSIONINFO resource made with
# windres, which Windows shows in a file's properties.
#
#   syllabix_release_identity_header(target)
#   syllabix_version_resource(target FILE_NAME name TYPE DLL|APP DESCRIPTION text
#                             [MANIFEST template])
if(WIN32)
  enable_language(RC)
endif()

# A C string literal's body: backslashes and quotes escaped. A line break
# would split the message table's line, so it is refused.
function(syllabix_c_string_body text out)
  if(text MATCHES "[\r\n]")
    message(FATAL_ERROR "SYLLABIX_SUPPORT_LINE must be one line: \"${text}\"")
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# scripting/release_identity.h in the build tree, visible to every target
# that links TARGET.
function(syllabix_release_identity_header target)
  syllabix_c_string_body("${PROJECT_VERSION}" SYLLABIX_VERSION_TEXT)
  syllabix_c_string_body("${SYLLABIX_SUPPORT_LINE}" SYLLABIX_SUPPORT_TEXT)
  configure_file(${PROJECT_SOURCE_DIR}/scripting/release_identity.h.in
    ${PROJECT_BINARY_DIR}/generated/scripting/release_identity.h @ONLY)
  target_include_directories(${target} INTERFACE ${PROJECT_BINARY_DIR}/generated)
endfunction()

# A VERSIONINFO resource for TARGET: the version as FileVersion and
# ProductVersion, ProductName "Syllabix", and the given file name and
# description; MANIFEST, a template of the application manifest filled in
# with the version, goes in if given.
function(syllabix_version_resource target)
  cmake_parse_arguments(ARG "" "FILE_NAME;TYPE;DESCRIPTION;MANIFEST" "" ${ARGN})
  if(ARG_TYPE STREQUAL "DLL")
    set(SYLLABIX_RC_FILE_TYPE "0x2L")  # VFT_DLL
  elseif(ARG_TYPE STREQUAL "APP")
    set(SYLLABIX_RC_FILE_TYPE "0x1L")  # VFT_APP
  else()
    message(FATAL_ERROR "syllabix_version_resource: TYPE is DLL or APP, not \"${ARG_TYPE}\"")
  endif()
  set(SYLLABIX_RC_FILE_NAME "${ARG_FILE_NAME}")
  set(SYLLABIX_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(SYLLABIX_RC_MANIFEST "")
  if(ARG_MANIFEST)
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${ARG_MANIFEST} ${manifest} @ONLY)
    # 1 is CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 RT_MANIFEST.
    set(SYLLABIX_RC_MANIFEST "1 24 \"${manifest}\"")
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/tools/version_resource.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
