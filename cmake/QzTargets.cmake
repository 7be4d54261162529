include(${CMAKE_CURRENT_LIST_DIR}/QzSuiteTests.cmake)

# Helpers that give every library, test and benchmark of the project the same shape.
#
#   qz_add_library(name [INTERFACE] [TEST_SUPPORT] SOURCES ... [PUBLIC_DEPS ...]
#                  [PRIVATE_DEPS ...] [PUBLIC_INCLUDES ...])
#   qz_add_library(name [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]
#                  [APP none|core|gui] [ENV ...] [OPTIMISED] [OPTIMISED_LIBRARY]
#                  [TEST_PROPERTIES ...])
#   qz_add_test(name SOURCES ... [DEPS ...] [APP none|core|gui] [XVFB] [ENV VAR=value ...]
#               [OPTIMISED] [PROPERTIES name value ...])
#   qz_add_window_tests(name [SOURCES ...] [DEPS ...] [ENV ...] [PROPERTIES ...])
#   qz_add_benchmark(name SOURCES ... [DEPS ...] [APP core|gui])
#   qz_add_fuzz(name MAX_LEN bytes SOURCES ... [DEPS ...])

# Every library of the project is made here. A library of a layer (QZ_LAYER, set by the top
# CMakeLists.txt) joins the layer check below. TEST_SUPPORT marks a library that only tests
# link: it may use anything, and no library of a layer may use it.
# With SOURCES (or INTERFACE) the library is those files. Without, it is its folder: every
# src/*.cpp, subfolders included, with the public headers of include/, and its tests every
# tests/*.cpp (but for the window tests of tests/window, which qz_add_window_tests makes, and
# those of tests/softwaresg and tests/threadedloop, which the library registers with the
# software scene graph or the threaded render loop);
# the tests name their support headers from tests/ and the library's private headers from
# src/. Until the folder has a source file it is a header-only library. OPTIMISED gives the
# library and its tests -O1 in CI's build, OPTIMISED_LIBRARY the library alone (for a library
# whose code every other library's tests run hard). Whichever the form, the layer check
# refuses a source file of the folder that no target compiles.
function(qz_add_library name)
  cmake_parse_arguments(arg "INTERFACE;TEST_SUPPORT;OPTIMISED;OPTIMISED_LIBRARY" "APP"
                        "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;PUBLIC_INCLUDES;TEST_DEPS;ENV;TEST_PROPERTIES"
                        ${ARGN})
  if(NOT arg_SOURCES AND NOT arg_INTERFACE)
    if(arg_PUBLIC_INCLUDES OR arg_TEST_SUPPORT)
      message(FATAL_ERROR "qz_add_library(${name}): a folder's library has include/ as its "
                          "public headers and is no test support")
    endif()
    qz_add_folder_library_(${name} ${ARGN})
    return()
  endif()
  if(arg_TEST_DEPS OR arg_APP OR arg_ENV OR arg_TEST_PROPERTIES OR arg_OPTIMISED
     OR arg_OPTIMISED_LIBRARY)
    message(FATAL_ERROR "qz_add_library(${name}): the tests and their settings are a folder's "
                        "library's; with SOURCES, add them with qz_add_test")
  endif()
  if(arg_TEST_SUPPORT)
    qz_test_support_record_(${name})
  else()
    qz_layer_record_(${name})
  endif()
  if(arg_INTERFACE)
    add_library(${name} INTERFACE ${arg_SOURCES})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC_DEPS})
    if(arg_PUBLIC_INCLUDES)
      target_include_directories(${name} INTERFACE ${arg_PUBLIC_INCLUDES})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC_DEPS} PRIVATE ${arg_PRIVATE_DEPS})
  if(arg_PUBLIC_INCLUDES)
    target_include_directories(${name} PUBLIC ${arg_PUBLIC_INCLUDES})
  endif()
  if(QZ_PCH)
    target_precompile_headers(${name} PRIVATE <QtCore/QString> <fmt/format.h>)
  endif()
endfunction()

# The layers: a library may use the libraries of the layers before its own and those of its
# own layer that were defined before it, so that the order of QZ_LAYERS is the order in which
# the libraries build on each other. What a target links is only whole once every folder has
# been read (any folder may add a link to it later): qz_check_layers, called then, reads the
# targets' links and reports every fault at once. Libraries outside the layers (benchmarks,
# fuzz targets) are not checked.
#
# qz_layer_member(name) enters a program of the current layer, after its add_executable; a
# library is entered by qz_add_library, and the check refuses a static or interface library
# entered here.
function(qz_layer_member name)
  set_property(GLOBAL PROPERTY QZ_LAYER_BY_HAND_${name} TRUE)
  qz_layer_record_(${name})
endfunction()

function(qz_layer_record_ name)
  if(NOT DEFINED QZ_LAYER)
    return()
  endif()
  get_property(members GLOBAL PROPERTY QZ_LAYER_MEMBERS)
  list(LENGTH members position)
  set_property(GLOBAL APPEND PROPERTY QZ_LAYER_MEMBERS ${name})
  set_property(GLOBAL PROPERTY QZ_LAYER_POSITION_${name} ${position})
  set_property(GLOBAL PROPERTY QZ_LAYER_OF_${name} "${QZ_LAYER}")
  set_property(GLOBAL PROPERTY QZ_LAYER_INDEX_${name} ${QZ_LAYER_INDEX})
endfunction()

# A layer's folder (src/<layer>) lists its libraries, a folder each, in the order in which they
# build on each other. The configure run stops at a folder of the layer that the list leaves
# out, one without a CMakeLists.txt, and one whose CMakeLists.txt makes no library or program
# of the layer, so that none is left out of the build or of the check.
#   qz_layer_libraries(folder ...)
macro(qz_layer_libraries)
  set(qz_layer_listed ${ARGN})
  set(qz_layer_faults)
  foreach(qz_layer_library IN LISTS qz_layer_listed)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${qz_layer_library}/CMakeLists.txt")
      list(APPEND qz_layer_faults
           "${CMAKE_CURRENT_SOURCE_DIR}/${qz_layer_library} has no CMakeLists.txt")
      continue()
    endif()
    add_subdirectory(${qz_layer_library})
    get_property(qz_layer_made DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${qz_layer_library}"
                 PROPERTY BUILDSYSTEM_TARGETS)
    set(qz_layer_builds FALSE)
    foreach(qz_layer_target IN LISTS qz_layer_made)
      get_property(qz_layer_position GLOBAL PROPERTY QZ_LAYER_POSITION_${qz_layer_target})
      if(NOT qz_layer_position STREQUAL "")
        set(qz_layer_builds TRUE)
      endif()
    endforeach()
    if(NOT qz_layer_builds)
      list(APPEND qz_layer_faults
           "${CMAKE_CURRENT_SOURCE_DIR}/${qz_layer_library} builds no library of the layer")
    endif()
  endforeach()
  file(GLOB qz_layer_folders LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(qz_layer_library IN LISTS qz_layer_folders)
    if(NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${qz_layer_library}"
       OR qz_layer_library IN_LIST qz_layer_listed)
      continue()
    endif()
    set(qz_layer_target "${CMAKE_CURRENT_SOURCE_DIR}/${qz_layer_library} is a library")
    list(APPEND qz_layer_faults "${qz_layer_target} that ${CMAKE_CURRENT_LIST_FILE} does not list")
  endforeach()
  if(qz_layer_faults)
    list(JOIN qz_layer_faults "\n  " qz_layer_faults)
    message(FATAL_ERROR "Folders of the layer ${QZ_LAYER}:\n  ${qz_layer_faults}")
  endif()
  foreach(qz_layer_variable IN ITEMS library folders made builds target position faults listed)
    unset(qz_layer_${qz_layer_variable})
  endforeach()
  unset(qz_layer_variable)
endmacro()

# Marks what only tests use, wherever it is defined: it may use anything, and no target of a
# layer may use it. qz_add_library(TEST_SUPPORT) marks a library; qz_test_support marks the
# executables of tests, benchmarks and fuzz targets, the tests' stand-in programs, and their
# object and plugin libraries, which qz_add_library does not make; the check refuses a static
# or interface library marked here.
function(qz_test_support)
  foreach(name IN LISTS ARGN)
    set_property(GLOBAL PROPERTY QZ_LAYER_BY_HAND_${name} TRUE)
    qz_test_support_record_(${name})
  endforeach()
endfunction()

function(qz_test_support_record_ name)
  set_property(GLOBAL PROPERTY QZ_LAYER_TEST_SUPPORT_${name} TRUE)
endfunction()

# The QML files a target ships and the modules it owns, for the check of their imports:
# a module is what a qmldir among FILES declares (its "module" line, as the engine reads it),
# or MODULE for one that qt_add_qml_module makes. Relative FILES are of the calling folder.
# It only records, so that the check needs neither Qt nor a build.
#   qz_layer_qml(target [MODULE uri] FILES ...)
function(qz_layer_qml target)
  cmake_parse_arguments(arg "" "MODULE" "FILES" ${ARGN})
  if(arg_MODULE)
    set_property(GLOBAL PROPERTY QZ_LAYER_QML_MODULE_${arg_MODULE} ${target})
  endif()
  foreach(file IN LISTS arg_FILES)
    get_filename_component(absolute "${file}" ABSOLUTE)
    if(absolute MATCHES "/qmldir$")
      set_property(GLOBAL APPEND PROPERTY QZ_LAYER_QML_DIRS_${target} "${absolute}")
      file(STRINGS "${absolute}" declared REGEX "^[ \t]*module[ \t]")
      foreach(line IN LISTS declared)
        if(line MATCHES "^[ \t]*module[ \t]+([A-Za-z_][A-Za-z0-9_.]*)")
          set_property(GLOBAL PROPERTY QZ_LAYER_QML_MODULE_${CMAKE_MATCH_1} ${target})
        endif()
      endforeach()
    elseif(absolute MATCHES "\\.(qml|js|mjs)$")
      set_property(GLOBAL APPEND PROPERTY QZ_LAYER_QML_FILES_${target} "${absolute}")
    endif()
  endforeach()
endfunction()

# Sets <prefix>_position, _index, _of (the layer's name) and _test_support of a target that
# qz_layer_member or qz_test_support recorded; _position is empty for a name that is no
# target of a layer.
function(qz_layer_facts prefix name)
  foreach(fact POSITION INDEX OF TEST_SUPPORT)
    get_property(value GLOBAL PROPERTY QZ_LAYER_${fact}_${name})
    string(TOLOWER ${fact} key)
    set(${prefix}_${key} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# Sets out to the target that a link item names, or to "" for anything else. A generator
# expression is unwrapped where it only conditions or qualifies the link ($<LINK_ONLY:x>, a
# static library's private link as its users see it, or $<$<CONFIG:CI>:x>); one that makes
# something else of its argument names no target. A name with "::" is an imported target
# (Qt6::Core, PkgConfig::X), never a library of the project, whatever its last part says.
function(qz_link_target out item)
  set(name "${item}")
  while(name MATCHES "^\\$<")
    # The ':' that ends the expression's head, outside any expression nested in the head.
    string(LENGTH "${name}" length)
    set(depth 0)
    set(split -1)
    set(i 2)
    while(i LESS length)
      string(SUBSTRING "${name}" ${i} 2 pair)
      string(SUBSTRING "${name}" ${i} 1 char)
      if(pair STREQUAL "$<")
        math(EXPR depth "${depth} + 1")
        math(EXPR i "${i} + 2")
        continue()
      endif()
      if(char STREQUAL ">")
        math(EXPR depth "${depth} - 1")
      elseif(char STREQUAL ":" AND depth EQUAL 0)
        set(split ${i})
        break()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if(split LESS 0)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    math(EXPR head_length "${split} - 2")
    string(SUBSTRING "${name}" 2 ${head_length} head)
    math(EXPR body_start "${split} + 1")
    string(SUBSTRING "${name}" ${body_start} -1 body)
    string(REGEX REPLACE ">$" "" body "${body}")
    if(head MATCHES "^\\$<" OR
       head MATCHES "^(LINK_ONLY|BUILD_INTERFACE|BUILD_LOCAL_INTERFACE|COMPILE_ONLY|TARGET_NAME)$")
      set(name "${body}")
    else()
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
  endwhile()
  # A list inside an expression ($<$<CONFIG:CI>:a;b>) reaches here split at its ';', its last
  # item still closing the expression.
  string(REGEX REPLACE ">+$" "" name "${name}")
  if(NOT name MATCHES "^[A-Za-z0-9_.+-]+$")
    set(name "")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# Every target of the folders read so far, the top folder's first.
function(qz_project_targets out)
  set(pending "${CMAKE_SOURCE_DIR}")
  set(targets)
  while(pending)
    list(POP_FRONT pending dir)
    get_property(here DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(below DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${here})
    list(APPEND pending ${below})
  endwhile()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Sets out to the target of the layers (or test support) that a target belongs to: itself
# when qz_layer_member or qz_test_support recorded it, the target that qz_layer_part names,
# or the target that one of Qt's functions made it for (its resources, QML byte code, plugin
# and tooling: qt_add_resources, qt_add_qml_module); "" for a target that nothing recorded.
function(qz_layer_owner out name)
  qz_layer_facts(facts ${name})
  get_property(part_of GLOBAL PROPERTY QZ_LAYER_PART_OF_${name})
  set(owner "")
  if(NOT facts_position STREQUAL "" OR facts_test_support)
    set(owner ${name})
  elseif(part_of)
    set(owner ${part_of})
  elseif(name MATCHES "^(.+)(_resources_[0-9]+|_qmlcache|plugin|plugin_init|_tooling)$")
    qz_layer_facts(base ${CMAKE_MATCH_1})
    if(NOT base_position STREQUAL "" OR base_test_support)
      set(owner ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# A target that a function of this file makes for another (the byte code of its QML) is
# checked as a part of that one.
function(qz_layer_part part owner)
  set_property(GLOBAL PROPERTY QZ_LAYER_PART_OF_${part} ${owner})
endfunction()

# The QML, JavaScript and qmldir files that a target's resources hold, however they were
# added (qt_add_resources, qz_add_qml_resources, qt_add_qml_module): Qt 6.4 records the .qrc
# file it writes for each at configure time in the target's _qt_generated_qrc_files. Each
# file's path in the resources (its prefix and alias) is kept as its place, which its relative
# imports start from (qz_qml_import_place).
function(qz_resource_qml out target)
  get_property(qrcs TARGET ${target} PROPERTY _qt_generated_qrc_files)
  set(files)
  foreach(qrc IN LISTS qrcs)
    if(NOT EXISTS "${qrc}")
      continue()
    endif()
    file(STRINGS "${qrc}" entries REGEX "<(qresource|file)[ >]")
    set(prefix "/")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "<qresource[^>]*prefix=\"([^\"]*)\"")
        set(prefix "${CMAKE_MATCH_1}")
      elseif(entry MATCHES "<file([^>]*)>([^<]+)</file>")
        set(file "${CMAKE_MATCH_2}")
        set(alias "${file}")
        if(CMAKE_MATCH_1 MATCHES "alias=\"([^\"]*)\"")
          set(alias "${CMAKE_MATCH_1}")
        endif()
        if(file MATCHES "(/qmldir|\\.(qml|js|mjs))$")
          list(APPEND files "${file}")
          string(REGEX REPLACE "/+" "/" place "/${prefix}/${alias}")
          set_property(GLOBAL PROPERTY QZ_LAYER_QML_PLACE_${file} "${place}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Sets out to the place that a quoted import of a QML file names: a path in the resources
# ("qrc:/a/b", ":/a/b") or a path relative to the file's own place, as the engine resolves it.
# "." and ".." segments and doubled or trailing slashes are folded away, so that every
# spelling of one folder is one place. A file that no resources hold has its path on disk as
# its place. Anything else (a URL of another scheme) gives "".
function(qz_qml_import_place out file quoted)
  get_property(place GLOBAL PROPERTY QZ_LAYER_QML_PLACE_${file})
  if("${place}" STREQUAL "")
    set(place "${file}")
  endif()
  if(quoted MATCHES "^(qrc)?:(.*)$")
    set(path "/${CMAKE_MATCH_2}")
  elseif(quoted MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:")
    set(${out} "" PARENT_SCOPE)
    return()
  elseif(quoted MATCHES "^/")
    set(path "${quoted}")
  else()
    get_filename_component(folder "${place}" DIRECTORY)
    set(path "${folder}/${quoted}")
  endif()
  string(REPLACE "/" ";" segments "${path}")
  set(kept)
  foreach(segment IN LISTS segments)
    if(segment STREQUAL "" OR segment STREQUAL ".")
      continue()
    elseif(segment STREQUAL "..")
      if(kept)
        list(POP_BACK kept)
      endif()
    else()
      list(APPEND kept "${segment}")
    endif()
  endforeach()
  list(JOIN kept "/" path)
  set(${out} "/${path}" PARENT_SCOPE)
endfunction()

# Sets out to a fault for each C++ source file in the folder of a target (and its subfolders
# without a CMakeLists.txt of their own) that no target compiles: a file that a library's own
# list leaves out would otherwise go unbuilt without a word. Only a build with the tests
# compiles every file (the tests', their stand-ins and support): without them nothing is checked.
function(qz_check_sources targets_var out)
  set(${out} "" PARENT_SCOPE)
  if(NOT QZ_BUILD_TESTS)
    return()
  endif()
  set(built)
  set(dirs)
  foreach(target IN LISTS ${targets_var})
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    list(APPEND dirs "${dir}")
    get_property(sources TARGET ${target} PROPERTY SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "^\\$<")
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
        list(APPEND built "${source}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(faults)
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE files "${dir}/*.cpp")
    foreach(file IN LISTS files)
      if(file IN_LIST built)
        continue()
      endif()
      string(FIND "${file}" "${CMAKE_BINARY_DIR}/" in_build)
      if(in_build EQUAL 0)
        continue()
      endif()
      # A subfolder with a CMakeLists.txt of its own answers for its files.
      get_filename_component(parent "${file}" DIRECTORY)
      set(own FALSE)
      while(NOT parent STREQUAL dir AND parent MATCHES "^${dir}/")
        if(EXISTS "${parent}/CMakeLists.txt")
          set(own TRUE)
          break()
        endif()
        get_filename_component(parent "${parent}" DIRECTORY)
      endwhile()
      if(NOT own)
        file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${file}")
        list(APPEND faults "${shown} is a source file that no target compiles")
      endif()
    endforeach()
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

# qz_check_layers([BESIDE layer]): BESIDE names the first layer of the programs beside the
# desktop program: the desktop program is every target of the layers before it, and links
# none of theirs, while they may use the desktop program's libraries. The QML files a target
# ships import only modules of the targets before it; modules that no target of a layer owns
# (Qt's, those that C++ registers) are not checked.
# Every target of the project is a library or program of a layer, test support, or a part of
# one of those (qz_layer_owner): a target made otherwise could carry a link that no check
# reads. A link through a target that is none of a layer's (an imported target of the project,
# a target that was refused) is followed to what that target links.
function(qz_check_layers)
  cmake_parse_arguments(arg "" "BESIDE" "" ${ARGN})
  set(beside_index "")
  if(arg_BESIDE)
    list(FIND QZ_LAYERS ${arg_BESIDE} beside_index)
    if(beside_index LESS 0)
      message(FATAL_ERROR "qz_check_layers: BESIDE ${arg_BESIDE} is no layer of QZ_LAYERS")
    endif()
  endif()
  set(faults)

  # Who owns each target, what each owner's parts are, and the QML modules that the qmldir
  # files among the resources declare, as the engine reads their "module" line.
  qz_project_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_property(by_hand GLOBAL PROPERTY QZ_LAYER_BY_HAND_${target})
    if(by_hand AND type MATCHES "^(STATIC|SHARED|INTERFACE)_LIBRARY$")
      set(fault "${target} is a library entered by hand (qz_layer_member, qz_test_support)")
      list(APPEND faults "${fault}: make it with qz_add_library")
    endif()
    qz_layer_owner(owner ${target})
    if(owner STREQUAL "")
      get_target_property(dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${dir}")
      if(shown STREQUAL "")
        set(shown .)
      endif()
      set(fault "${target} (${shown}) belongs to no layer: make it with qz_add_library, or")
      list(APPEND faults "${fault} enter it with qz_layer_member or qz_test_support")
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY QZ_LAYER_PARTS_${owner} ${target})
    qz_resource_qml(shipped ${target})
    foreach(file IN LISTS shipped)
      if(file MATCHES "/qmldir$")
        qz_layer_qml(${owner} FILES "${file}")
      else()
        set_property(GLOBAL APPEND PROPERTY QZ_LAYER_QML_FILES_${owner} "${file}")
      endif()
    endforeach()
  endforeach()

  qz_check_sources(targets unbuilt)
  list(APPEND faults ${unbuilt})

  # Who ships each place among the QML (a file, its folder), and the module that a folder's
  # qmldir declares: a quoted import names a place, not a module.
  get_property(members GLOBAL PROPERTY QZ_LAYER_MEMBERS)
  foreach(name IN LISTS members)
    get_property(qml_files GLOBAL PROPERTY QZ_LAYER_QML_FILES_${name})
    get_property(qml_dirs GLOBAL PROPERTY QZ_LAYER_QML_DIRS_${name})
    foreach(file IN LISTS qml_files qml_dirs)
      qz_qml_import_place(place "${file}" "./")
      get_property(shipper GLOBAL PROPERTY QZ_LAYER_QML_AT_${place})
      if("${shipper}" STREQUAL "")
        set_property(GLOBAL PROPERTY QZ_LAYER_QML_AT_${place} ${name})
      endif()
      get_property(own GLOBAL PROPERTY QZ_LAYER_QML_PLACE_${file})
      if("${own}" STREQUAL "")
        set(own "${file}")
      endif()
      set_property(GLOBAL PROPERTY QZ_LAYER_QML_AT_${own} ${name})
      if(file IN_LIST qml_dirs)
        file(STRINGS "${file}" declared REGEX "^[ \t]*module[ \t]")
        foreach(line IN LISTS declared)
          if(line MATCHES "^[ \t]*module[ \t]+([A-Za-z_][A-Za-z0-9_.]*)")
            set_property(GLOBAL PROPERTY QZ_LAYER_QML_MODULE_AT_${place} ${CMAKE_MATCH_1})
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()

  get_property(members GLOBAL PROPERTY QZ_LAYER_MEMBERS)
  foreach(name IN LISTS members)
    if(NOT TARGET ${name})
      continue()
    endif()
    qz_layer_facts(lib ${name})
    get_target_property(type ${name} TYPE)
    # What the target and its parts link, each link with the targets it was followed
    # through: a link to a target of no layer stands for what that target links.
    get_property(parts GLOBAL PROPERTY QZ_LAYER_PARTS_${name})
    # Entries "target|chain", the chain the targets of no layer it was reached through,
    # joined by commas.
    set(pending)
    foreach(part IN LISTS name parts)
      list(APPEND pending "${part}|")
    endforeach()
    set(seen ${name} ${parts})
    set(deps)
    while(pending)
      list(POP_FRONT pending entry)
      string(REGEX MATCH "^([^|]*)\\|(.*)$" entry "${entry}")
      set(from "${CMAKE_MATCH_1}")
      set(through "${CMAKE_MATCH_2}")
      get_property(links TARGET ${from} PROPERTY LINK_LIBRARIES)
      get_property(interface_links TARGET ${from} PROPERTY INTERFACE_LINK_LIBRARIES)
      foreach(item IN LISTS links interface_links)
        qz_link_target(dep "${item}")
        if(NOT dep)
          continue()
        endif()
        if(NOT TARGET ${dep} OR dep IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${dep})
        get_target_property(imported ${dep} IMPORTED)
        if(imported)
          continue()
        endif()
        qz_layer_owner(owner ${dep})
        if(owner STREQUAL ${name})
          continue()
        endif()
        if(owner STREQUAL "" AND through)
          list(APPEND pending "${dep}|${through},${dep}")
        elseif(owner STREQUAL "")
          list(APPEND pending "${dep}|${dep}")
        else()
          list(APPEND deps "${owner}|${through}")
        endif()
      endforeach()
    endwhile()
    list(REMOVE_DUPLICATES deps)
    set(desktop FALSE)
    if(NOT beside_index STREQUAL "" AND lib_index LESS beside_index)
      set(desktop TRUE)
    endif()
    foreach(entry IN LISTS deps)
      string(REGEX MATCH "^([^|]*)\\|(.*)$" entry "${entry}")
      set(dep "${CMAKE_MATCH_1}")
      set(chain "${CMAKE_MATCH_2}")
      qz_layer_facts(dep ${dep})
      set(user "${name} (layer ${lib_of}) uses ${dep}")
      if(chain)
        string(REPLACE "," ", " chain "${chain}")
        set(user "${user} through ${chain}")
      endif()
      if(dep_test_support)
        # The desktop program's sanitizer build links the tests' support, which keeps its
        # libraries loaded past the end for the leak check (src/shell/CMakeLists.txt); a library
        # never may.
        if(NOT type STREQUAL "EXECUTABLE")
          list(APPEND faults "${user}, which only tests may use")
        endif()
      elseif(desktop AND NOT dep_index LESS beside_index)
        list(APPEND faults
             "${user}, a library of the programs beside the desktop program (layer ${dep_of})")
      elseif(dep_index GREATER lib_index)
        list(APPEND faults "${user} of the later layer ${dep_of}")
      elseif(dep_position GREATER lib_position)
        list(APPEND faults "${user}, defined after it in layer ${dep_of}")
      endif()
    endforeach()

    get_property(qml_files GLOBAL PROPERTY QZ_LAYER_QML_FILES_${name})
    list(REMOVE_DUPLICATES qml_files)
    foreach(file IN LISTS qml_files)
      file(STRINGS "${file}" imports REGEX "^[ \t]*\\.?import[ \t]+[A-Za-z_\"]")
      foreach(line IN LISTS imports)
        set(owner "")
        if(line MATCHES "^[ \t]*\\.?import[ \t]+\"([^\"]*)\"")
          # A quoted import is of a folder or a file, by its path in the resources or relative
          # to the importing file's own place: it is of whoever ships that place. A module's
          # folder is the module all the same ("qrc:/qt/qml/a/b" or ":/qt/qml/a/b" is a.b).
          set(module "${CMAKE_MATCH_1}")
          qz_qml_import_place(place "${file}" "${CMAKE_MATCH_1}")
          if("${place}" STREQUAL "")
            continue()
          endif()
          get_property(owner GLOBAL PROPERTY QZ_LAYER_QML_AT_${place})
          get_property(declared GLOBAL PROPERTY QZ_LAYER_QML_MODULE_AT_${place})
          if(declared)
            set(module ${declared})
          elseif(NOT place MATCHES "\\.(qml|js|mjs)$" AND place MATCHES "^/qt/qml/(.+)$")
            string(REPLACE "/" "." module "${CMAKE_MATCH_1}")
          endif()
        elseif(line MATCHES "^[ \t]*\\.?import[ \t]+([A-Za-z_][A-Za-z0-9_.]*)")
          set(module ${CMAKE_MATCH_1})
        else()
          continue()
        endif()
        if("${owner}" STREQUAL "")
          get_property(owner GLOBAL PROPERTY QZ_LAYER_QML_MODULE_${module})
        endif()
        if("${owner}" STREQUAL "" OR "${owner}" STREQUAL "${name}")
          continue()
        endif()
        qz_layer_facts(owner ${owner})
        if(NOT owner_position STREQUAL "" AND owner_position GREATER lib_position)
          file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${file}")
          set(later "the later library ${owner} (layer ${owner_of})")
          list(APPEND faults "${name} (layer ${lib_of}) imports ${module} of ${later} in ${shown}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Targets out of the order of the layers (see QZ_LAYERS):\n  ${text}")
  endif()
endfunction()

# Seconds that a CTest test (a suite, or a road or window test) may run before CTest kills it
# and reports it by name, so that a hung test fails within minutes instead of holding the run
# until CI's budget ends. The slowest (the road and window tests, the local cloud's load)
# declare their own TIMEOUT where they are defined. A suite of the others took at most a
# minute in CI's sanitizer build on 2 cores.
set(QZ_TEST_TIMEOUT 300)

# One test executable per library, its tests reported to CTest by suite (below). APP names the
# Qt application object that the shared main creates (core by default). XVFB runs the
# executable on a private X server (tools/xvfb-test), for tests whose pictures need Qt Quick's
# OpenGL back-end.
# CI's sanitizer build compiles without optimisation (-O0). The library templates and
# standard containers that a test instantiates then run unoptimised too, several times
# slower: OPTIMISED gives -O1 to an executable whose tests run them hard (convergence over
# many seeds, a rasterizer against a reference).
# CTest runs tests on every core at once. PROPERTIES are CTest properties of every test of
# the executable: PROCESSORS n for tests that keep more than one core busy (a service they
# start, a pool of threads), RESOURCE_LOCK name for tests that share something outside
# themselves (one display, a fixed port), COST n for a long test, which then starts among
# the first instead of ending the run alone, TIMEOUT seconds.
# A GoogleTest suite is one CTest test, its tests run in one process (QzSuiteTests.cmake),
# and the PROPERTIES (a TIMEOUT too) are each suite's. EACH_TEST makes each test a CTest test
# of its own instead, for executables whose tests take minutes each: each then has its own
# time-out, and the lanes of several executables interleave them.
# LANES filter lock [filter lock ...] (with EACH_TEST) gives the tests that a GoogleTest
# filter picks the RESOURCE_LOCK that follows it, each test to the first filter that picks it
# ("*" picks the rest): tests that must not run beside each other share a lane, and one
# executable's long tests can share another executable's lane where that lane has time to
# spare. A lock followed by COST n gives those tests that COST instead of the executable's: a
# lane's longest test, given a higher one, starts first in its lane (tests of equal cost
# start in the order they were defined) instead of running alone at the end of the run.
function(qz_add_test name)
  if(NOT QZ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "XVFB;OPTIMISED;EACH_TEST" "APP" "SOURCES;DEPS;ENV;PROPERTIES;LANES"
                        ${ARGN})
  if(arg_LANES AND NOT arg_EACH_TEST)
    message(FATAL_ERROR "qz_add_test(${name}): LANES share out single tests, and need EACH_TEST")
  endif()
  # First, so that a TIMEOUT of the test's own PROPERTIES wins.
  list(PREPEND arg_PROPERTIES TIMEOUT ${QZ_TEST_TIMEOUT})
  if(NOT arg_APP)
    set(arg_APP core)
  endif()
  set(exe ${name}_tests)
  add_executable(${exe} ${arg_SOURCES})
  qz_test_support(${exe})
  target_link_libraries(${exe} PRIVATE ${arg_DEPS} qz_testmain_${arg_APP} qz_testsupport
                                        GTest::gtest GTest::gmock)
  set(platform offscreen)
  set(emulator)
  if(arg_XVFB)
    set(emulator "${PROJECT_SOURCE_DIR}/tools/xvfb-test")
    set(platform xcb)
    # llvmpipe compiles every shader with LLVM when a process first draws with it, which
    # took 40 % of a short window test; its disk cache would live in the test's own cache
    # folder and go with it. One cache for the build lets every window test after the
    # first load the compiled shaders.
    list(APPEND arg_ENV "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache")
    # llvmpipe hands each frame's tiles to a rasterizer thread per core; the tests run
    # beside each other on every core already, so the hand-offs bought no time and cost a
    # road test a tenth to a quarter of its processor time. With none, the thread that
    # draws rasterizes, to the same pixels.
    list(APPEND arg_ENV "LP_NUM_THREADS=0")
  endif()
  # A sanitizer build's test that failed only because LeakSanitizer's tracer crashed at the
  # exit runs once more (tools/lsan-retry says when that is).
  if(QZ_SANITIZE)
    list(APPEND emulator "${PROJECT_SOURCE_DIR}/tools/lsan-retry")
  endif()
  # The variables go through env(1) on the command line: gtest_discover_tests would split a
  # list of them in the ENVIRONMENT property into separate properties, and lose them.
  if(arg_ENV)
    list(APPEND emulator env ${arg_ENV})
  endif()
  if(emulator AND arg_EACH_TEST)
    # gtest_discover_tests runs the emulator both for listing and for running the tests.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  endif()
  if(arg_OPTIMISED)
    target_compile_options(${exe} PRIVATE $<$<CONFIG:CI>:-O1>)
  endif()
  # Every suite is a process of its own. A position-independent executable of this size has
  # about a million relocations for the loader to apply at each start; a fixed-address one
  # has none, which saved 8 % of the processor time of a sanitizer test run.
  target_link_options(${exe} PRIVATE -no-pie)
  qz_as_test_code(${exe})
  if(NOT arg_EACH_TEST)
    qz_discover_suites(${exe} EXECUTOR ${emulator}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ${arg_PROPERTIES})
    return()
  endif()
  # The tests are listed when CTest starts rather than after each link: a sanitizer build
  # would otherwise start every test executable during the build.
  if(NOT arg_LANES)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ${arg_PROPERTIES})
    return()
  endif()
  set(taken)
  while(arg_LANES)
    list(POP_FRONT arg_LANES filter lock)
    set(cost)
    set(next)
    if(arg_LANES)
      list(GET arg_LANES 0 next)
    endif()
    if(next STREQUAL "COST")
      list(POP_FRONT arg_LANES next value)
      set(cost COST ${value})
    endif()
    # A filter's negative part leaves out what the lanes before it took.
    set(picked "${filter}")
    if(taken)
      list(JOIN taken ":" earlier)
      set(picked "${filter}-${earlier}")
    endif()
    list(APPEND taken "${filter}")
    # The last of a property given twice holds.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${picked}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ${arg_PROPERTIES} RESOURCE_LOCK ${lock}
                 ${cost})
  endwhile()
endfunction()

# Only the code that fuzz targets run needs libFuzzer's coverage: the own code of tests and
# benchmarks compiles quicker without it.
function(qz_without_fuzz_coverage target)
  if(QZ_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# The own code of tests and benchmarks. Of the undefined-behaviour checks, those of a null or
# misaligned pointer guard every access through a pointer or a reference, and took a seventh of
# the compile time of a test unit (21.4 s against 18.3 s for the first batch of the scene's
# tests): the code under test keeps them, and a test that uses a null pointer faults where
# the address sanitizer reports it. A library's inline templates that a test instantiates go
# without these two checks there.
function(qz_as_test_code target)
  qz_without_fuzz_coverage(${target})
  if(QZ_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=alignment,null)
  endif()
endfunction()

function(qz_add_benchmark name)
  if(NOT QZ_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(arg "" "APP" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  set(exe bench_${name})
  add_executable(${exe} ${arg_SOURCES})
  qz_test_support(${exe})
  # APP core or gui: the shared main creates that Qt application object around the run.
  if(arg_APP)
    set(main qz_benchmain_${arg_APP})
  else()
    set(main qz_benchmain_none)
  endif()
  target_link_libraries(${exe} PRIVATE ${arg_DEPS} benchmark::benchmark ${main})
  qz_as_test_code(${exe})
  set_property(GLOBAL APPEND PROPERTY QZ_BENCHMARKS ${exe})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# A libFuzzer target: fuzz/<name>.cpp with LLVMFuzzerTestOneInput; seeds in fuzz/corpus/<name>.
# MAX_LEN is the largest input tools/fuzz lets libFuzzer make: the size of real inputs of
# the target's format, so that the paths only large inputs reach are fuzzed too. With the
# tests, the seeds (fuzz/corpus/<name>, which keeps every finding once fixed) run once as a
# CTest test, so that none comes back.
function(qz_add_fuzz name)
  if(NOT QZ_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(arg "" "MAX_LEN" "SOURCES;DEPS" ${ARGN})
  if(NOT arg_MAX_LEN MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "qz_add_fuzz(${name}): MAX_LEN must give the input size of the format")
  endif()
  set(exe fuzz_${name})
  set_property(GLOBAL APPEND PROPERTY QZ_FUZZ_TARGETS ${exe})
  add_executable(${exe} ${arg_SOURCES})
  qz_test_support(${exe})
  target_link_libraries(${exe} PRIVATE ${arg_DEPS})
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz/${exe}.max_len" "${arg_MAX_LEN}\n")
  set(seeds "${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  if(QZ_BUILD_TESTS AND IS_DIRECTORY "${seeds}")
    add_test(NAME fuzz-seeds.${name} COMMAND ${exe} -runs=0 "${seeds}")
    set_tests_properties(fuzz-seeds.${name} PROPERTIES TIMEOUT ${QZ_TEST_TIMEOUT})
  endif()
endfunction()

# A library's window tests: every tests/window/*.cpp (subfolders included) in a real window on
# a private X server (XVFB: Qt Quick draws through Mesa's llvmpipe), as the executable
# <name>_window_tests, with the reference pictures they compare with in tests/window/data.
# The program's own tests, which start it whole, are the shell's (src/shell/tests/program).
#   qz_add_window_tests(name [SOURCES extra ...] [DEPS ...] [ENV ...] [PROPERTIES ...])
function(qz_add_window_tests name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS;ENV;PROPERTIES" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/window)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  qz_add_test(${name}_window APP gui XVFB SOURCES ${sources} ${arg_SOURCES}
    DEPS ${name} ${arg_DEPS} qz_testsupport_qml Qt6::Test ENV ${arg_ENV}
    PROPERTIES ${arg_PROPERTIES})
  if(TARGET ${name}_window_tests)
    target_include_directories(${name}_window_tests PRIVATE ${dir}
                               ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
endfunction()

# qz_add_library of a folder.
function(qz_add_folder_library_ name)
  cmake_parse_arguments(arg "OPTIMISED;OPTIMISED_LIBRARY" "APP"
                        "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS;ENV;TEST_PROPERTIES" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.h ${dir}/include/*.h)
  set(includes ${dir}/include)
  if(sources MATCHES "\\.cpp")
    qz_add_library(${name} SOURCES ${sources} PUBLIC_DEPS ${arg_PUBLIC_DEPS}
                   PRIVATE_DEPS ${arg_PRIVATE_DEPS} PUBLIC_INCLUDES ${includes})
    target_include_directories(${name} PRIVATE ${dir}/src)
    if(arg_OPTIMISED OR arg_OPTIMISED_LIBRARY)
      target_compile_options(${name} PRIVATE $<$<CONFIG:CI>:-O1>)
    endif()
  else()
    qz_add_library(${name} INTERFACE PUBLIC_DEPS ${arg_PUBLIC_DEPS} PUBLIC_INCLUDES ${includes})
  endif()
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/*.h)
  list(FILTER test_sources EXCLUDE REGEX "^${dir}/tests/window/")
  # A process picks its scene graph and render loop once: tests under the software one or the
  # threaded loop are suites of their own, registered by the library with that setting.
  list(FILTER test_sources EXCLUDE REGEX "^${dir}/tests/softwaresg/")
  list(FILTER test_sources EXCLUDE REGEX "^${dir}/tests/threadedloop/")
  if(test_sources)
    if(NOT arg_APP)
      set(arg_APP core)
    endif()
    set(optimised)
    if(arg_OPTIMISED)
      set(optimised OPTIMISED)
    endif()
    qz_add_test(${name} APP ${arg_APP} SOURCES ${test_sources} DEPS ${name} ${arg_TEST_DEPS}
                ENV ${arg_ENV} ${optimised} PROPERTIES ${arg_TEST_PROPERTIES})
    if(TARGET ${name}_tests)
      target_include_directories(${name}_tests PRIVATE ${dir}/tests ${dir}/src)
    endif()
  endif()
endfunction()

# qz_link_closure(targets_out imported_out root...): the project's targets that the roots link,
# directly or through other targets of the project (the roots among them), and the imported
# targets they link (Qt6::Core, fmt::fmt), whose own links are not followed.
function(qz_link_closure targets_out imported_out)
  set(pending ${ARGN})
  set(reached)
  set(imported_links)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links interface)
      # qz_link_target names no imported target; its name may stand inside an expression.
      if(item MATCHES "[A-Za-z0-9_]+::[A-Za-z0-9_]+")
        list(APPEND imported_links ${CMAKE_MATCH_0})
        continue()
      endif()
      qz_link_target(linked "${item}")
      if(linked AND TARGET ${linked})
        get_target_property(imported ${linked} IMPORTED)
        if(imported)
          list(APPEND imported_links ${linked})
        else()
          list(APPEND pending ${linked})
        endif()
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES imported_links)
  set(${targets_out} ${reached} PARENT_SCOPE)
  set(${imported_out} ${imported_links} PARENT_SCOPE)
endfunction()

# Libraries that no fuzz target links, directly or through another library (the views, the
# shell, the features beside the readers), compile without libFuzzer's coverage, which took a
# tenth of the compile time of a library's unit and guides no fuzzer there. Called once every
# folder, the fuzz targets' included, has been read.
function(qz_fuzz_coverage_where_fuzzed)
  if(NOT QZ_BUILD_FUZZ)
    return()
  endif()
  get_property(fuzz_targets GLOBAL PROPERTY QZ_FUZZ_TARGETS)
  qz_link_closure(fuzzed imported ${fuzz_targets})
  get_property(members GLOBAL PROPERTY QZ_LAYER_MEMBERS)
  foreach(target IN LISTS members)
    get_target_property(type ${target} TYPE)
    if(NOT target IN_LIST fuzzed AND NOT type STREQUAL "INTERFACE_LIBRARY")
      qz_without_fuzz_coverage(${target})
    endif()
  endforeach()
endfunction()

# The libraries of the document layer that open a kind of document file, as the file kinds'
# table names them (the rows' `.library`), each once, in the rows' order. The document layer
# builds them after the worker; the shell links them and calls each one's
# `<library>::registerFileKind()`. An edit of the table configures anew.
function(qz_file_kind_libraries out)
  set(table "${PROJECT_SOURCE_DIR}/src/model/entryfile/include/entryfile/filekinds.h")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
  file(STRINGS "${table}" rows REGEX "^ *\\.library = u\"[a-z0-9_]*\"")
  set(libraries)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "u\"([a-z0-9_]*)\"" named "${row}")
    if(NOT CMAKE_MATCH_1 STREQUAL "" AND NOT CMAKE_MATCH_1 IN_LIST libraries)
      list(APPEND libraries ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
