# cmake --install into a fresh prefix whose name holds a space, then the
# programs built out of the tree against what it holds, run and their
# output checked: C through pkg-config (shared, and static with
# syllabix-static.pc), and through find_package in a C-only project; C++
# through find_package (shared and static); the C header through a flat
# -I include/syllabix; and clang++ at its default standard (C++14) stopped
# by syllabix.hpp's #error. Also checks that the shared library exports the
# C API's names and no other. Last, the first examples of docs/library.md
# are built and run as the page says.
#
# cmake -DBUILD=... -DWORK=... -DDOCS=... -DCONSUMERS=... -DCC=... -DCXX=... -DCLANGXX=... -DFLAGS=... -DNM=...
# -DPKG_CONFIG=... -DVERSION=... -P install_test.cmake
cmake_policy(SET CMP0057 NEW)
set(prefix "${WORK}/pre fix")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file include/syllabix/syllabix.h include/syllabix/syllabix.hpp include/syllabix/syllabix_version.h lib/libsyllabix.a lib/libsyllabix.so.1
        lib/cmake/Syllabix/SyllabixConfig.cmake lib/cmake/Syllabix/SyllabixConfigVersion.cmake
        lib/pkgconfig/syllabix.pc lib/pkgconfig/syllabix-static.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The SONAME, and the exports: the C API's names, nothing of the engine.
run("readelf" readelf -d ${prefix}/lib/libsyllabix.so.1)
if(NOT output MATCHES "Library soname: \\[libsyllabix\\.so\\.1\\]")
  message(FATAL_ERROR "no SONAME libsyllabix.so.1:\n${output}")
endif()
run("nm -D" ${NM} -D --defined-only ${prefix}/lib/libsyllabix.so.1)
string(REGEX MATCHALL "[^\n]+" exports "${output}")
set(names "")
foreach(line ${exports})
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  string(REGEX REPLACE "@.*" "" name "${name}")
  if(NOT name MATCHES "^syllabix_[a-z_0-9]+$" AND NOT name MATCHES "^SYLLABIX_1(\\.[0-9]+)?$")
    message(FATAL_ERROR "libsyllabix.so.1 exports ${name}")
  endif()
  list(APPEND names ${name})
endforeach()
# The 1.1 names keep their version node; later ones have their own.
run("readelf --dyn-syms" readelf --wide --dyn-syms ${prefix}/lib/libsyllabix.so.1)
foreach(name syllabix_open_named syllabix_breaks syllabix_hyphenate_html)
  if(NOT output MATCHES " ${name}@@SYLLABIX_1\n")
    message(FATAL_ERROR "${name} is not in the version node SYLLABIX_1:\n${output}")
  endif()
endforeach()
foreach(name syllabix_options_init syllabix_filter_run syllabix_patterns_check syllabix_text_form)
  if(NOT output MATCHES " ${name}@@SYLLABIX_1\\.2\n")
    message(FATAL_ERROR "${name} is not in the version node SYLLABIX_1.2:\n${output}")
  endif()
endforeach()
foreach(name syllabix_open_named syllabix_open_file syllabix_open_memory syllabix_close syllabix_errmsg
        syllabix_breaks syllabix_hyphenate syllabix_hyphenate_alloc syllabix_free syllabix_version
        syllabix_version_number syllabix_status_text syllabix_system_error)
  if(NOT name IN_LIST names)
    message(FATAL_ERROR "libsyllabix.so.1 does not export ${name}")
  endif()
endforeach()

set(expected "${VERSION} Kin+der€Hun+de und Sil+ben+tren+nung")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

# C through pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs syllabix)
separate_arguments(pkg UNIX_COMMAND "${output}")
run("the C consumer's build" ${CC} ${flags} ${CONSUMERS}/c/consumer.c ${pkg} -o ${WORK}/c_consumer)
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
run("the C consumer" ${WORK}/c_consumer)
if(NOT output STREQUAL "${expected}\n")
  message(FATAL_ERROR "the C consumer wrote:\n${output}")
endif()
unset(ENV{LD_LIBRARY_PATH})
# The static library through syllabix-static.pc: nothing to find at run time.
run("pkg-config --static" ${PKG_CONFIG} --static --cflags --libs syllabix-static)
separate_arguments(pkg UNIX_COMMAND "${output}")
run("the static C consumer's build" ${CC} ${flags} ${CONSUMERS}/c/consumer.c ${pkg} -o ${WORK}/c_static)
run("readelf" readelf -d ${WORK}/c_static)
if(output MATCHES "libsyllabix")
  message(FATAL_ERROR "the static C consumer needs the shared library:\n${output}")
endif()
run("the static C consumer" ${WORK}/c_static)
if(NOT output STREQUAL "${expected}\n")
  message(FATAL_ERROR "the static C consumer wrote:\n${output}")
endif()
# syllabix.h through -I include/syllabix, finding its version header beside it.
file(WRITE ${WORK}/flat.c "#include \"syllabix.h\"\nint main(void) { return SYLLABIX_VERSION_NUMBER == syllabix_version_number() ? 0 : 1; }\n")
run("the flat include's build" ${CC} ${flags} ${WORK}/flat.c -I${prefix}/include/syllabix -L${prefix}/lib -lsyllabix
    -Wl,-rpath,${prefix}/lib -o ${WORK}/flat)
run("the flat include's program" ${WORK}/flat)

# C through find_package, in a project that enables C alone.
run("the C-only project's configuration" ${CMAKE_COMMAND} -S ${CONSUMERS}/c -B ${WORK}/c_cmake
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC} "-DCMAKE_C_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("the C-only project's build" ${CMAKE_COMMAND} --build ${WORK}/c_cmake)
foreach(program consumer consumer_static)
  run("the C-only project's ${program}" ${WORK}/c_cmake/${program})
  if(NOT output STREQUAL "${expected}\n")
    message(FATAL_ERROR "the C-only project's ${program} wrote:\n${output}")
  endif()
endforeach()

# clang++ at its default standard gets the header's requirement, not a
# page of errors about std::string_view; with -std=c++17 the header is read.
execute_process(COMMAND ${CLANGXX} -fsyntax-only -I${prefix}/include ${CONSUMERS}/cpp/consumer.cpp
  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(status EQUAL 0 OR NOT err MATCHES "error: \"syllabix.hpp needs C\\+\\+17")
  message(FATAL_ERROR "clang++ at its default standard did not stop at syllabix.hpp's #error:\n${err}")
endif()
run("clang++ -std=c++17" ${CLANGXX} -std=c++17 -fsyntax-only -I${prefix}/include ${CONSUMERS}/cpp/consumer.cpp)

# C++ through find_package.
run("the C++ consumer's configuration" ${CMAKE_COMMAND} -S ${CONSUMERS}/cpp -B ${WORK}/cpp
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("the C++ consumer's build" ${CMAKE_COMMAND} --build ${WORK}/cpp)
foreach(program consumer consumer_static)
  run("the C++ ${program}" ${WORK}/cpp/${program})
  string(FIND "${output}" "${expected}\ncan't read the pattern file /nonexistent/set.pat: " at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "the C++ ${program} wrote:\n${output}")
  endif()
endforeach()
# The first examples of docs/library.md, as written on the page, built the
# same two ways.
file(READ ${DOCS} page)
foreach(language c cpp)
  string(REGEX MATCH "```${language}\n([^`]*)```" block "${page}")
  if(NOT block)
    message(FATAL_ERROR "no ${language} example in ${DOCS}")
  endif()
  file(WRITE ${WORK}/example_${language}/example.${language} "${CMAKE_MATCH_1}")
endforeach()
# The C example as the page builds it: the shell reads pkg-config's quoted
# output with eval, and the run path is given as the page gives it.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
string(REGEX MATCH "\n(eval \"cc [^\n]*)\n" line "${page}")
if(NOT line)
  message(FATAL_ERROR "no eval \"cc ... line in ${DOCS}")
endif()
string(REPLACE "eval \"cc my_program.c" "eval \"$CC $FLAGS example.c" command "${CMAKE_MATCH_1} -o example")
set(ENV{CC} ${CC})
set(ENV{FLAGS} "${FLAGS}")
run("the C example's build, as the page says [${command}]" sh -c "${command}" WORKING_DIRECTORY ${WORK}/example_c)
file(WRITE ${WORK}/example_cpp/CMakeLists.txt "cmake_minimum_required(VERSION 3.16)
project(example LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Syllabix 1 CONFIG REQUIRED)
add_executable(example example.cpp)
target_link_libraries(example PRIVATE Syllabix::syllabix)
")
run("the C++ example's configuration" ${CMAKE_COMMAND} -S ${WORK}/example_cpp -B ${WORK}/example_cpp/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("the C++ example's build" ${CMAKE_COMMAND} --build ${WORK}/example_cpp/build)
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
foreach(program example_c/example example_cpp/build/example)
  run("${program}" ${WORK}/${program})
  if(NOT output STREQUAL "Sil-ben-tren-nung\n")
    message(FATAL_ERROR "${program} wrote:\n${output}")
  endif()
endforeach()

message(STATUS "installed, built against and run: ${expected}")
