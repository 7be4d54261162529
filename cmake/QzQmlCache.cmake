# QML resources compiled ahead of time.
#
#   qz_add_qml_resources(target name PREFIX prefix BASE base FILES ...)
#
# Adds the files as qt_add_resources does, and compiles each .qml, .js and .mjs file among
# them to the engine's byte code at build time, registered under its resource path: the
# engine then loads the compiled unit instead of parsing and compiling the source at every
# first start (most of the first frame's time with an empty QML disk cache). Only byte code is
# made, no C++ of the bindings, so the result does not depend on the types the imports
# resolve to; the sources stay in the resources, for the engine's directory listings and for
# anything that reads them.
#
# The compiled units and their loader form one object library per resource: a static
# library would otherwise leave out the loader, which nothing refers to, when an executable
# links it.

find_package(Qt6 REQUIRED COMPONENTS Qml)

function(qz_add_qml_resources target name)
  cmake_parse_arguments(arg "" "PREFIX;BASE" "FILES" ${ARGN})
  qt_add_resources(${target} ${name} PREFIX ${arg_PREFIX} BASE ${arg_BASE} FILES ${arg_FILES})
  qz_layer_qml(${target} FILES ${arg_FILES})

  get_filename_component(base ${arg_BASE} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/.qzqmlcache/${name})
  set(units)
  set(paths)
  foreach(file IN LISTS arg_FILES)
    if(NOT file MATCHES "\\.(qml|js|mjs)$")
      continue()
    endif()
    get_filename_component(absolute ${file} ABSOLUTE)
    file(RELATIVE_PATH relative ${base} ${absolute})
    set(path "${arg_PREFIX}/${relative}")
    string(REGEX REPLACE "/+" "/" path "${path}")
    string(MAKE_C_IDENTIFIER "${relative}" unit_name)
    set(unit ${out}/${name}_${unit_name}.cpp)
    add_custom_command(
      OUTPUT ${unit}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND Qt6::qmlcachegen --bare --only-bytecode --resource-path "${path}" -o "${unit}"
              "${absolute}"
      DEPENDS ${absolute} Qt6::qmlcachegen
      VERBATIM)
    list(APPEND units ${unit})
    list(APPEND paths ${path})
  endforeach()
  if(NOT units)
    return()
  endif()

  # The loader's file name must end in "qmlcache_loader.cpp": that is how the tool knows to
  # write a loader for the listed resource paths rather than compile a file.
  set(list_file ${out}/${name}_paths.rsp)
  list(JOIN paths "\n" path_lines)
  file(GENERATE OUTPUT ${list_file} CONTENT "${path_lines}\n")
  set(loader ${out}/${name}_qmlcache_loader.cpp)
  add_custom_command(
    OUTPUT ${loader}
    COMMAND Qt6::qmlcachegen --resource-name "qmlcache_${name}" -o "${loader}" "@${list_file}"
    DEPENDS ${list_file} Qt6::qmlcachegen
    VERBATIM)

  set(objects ${target}_${name}_qmlcache)
  add_library(${objects} OBJECT ${loader} ${units})
  qz_layer_part(${objects} ${target})
  # Every unit is a byte array behind the same heavy Qt header, each in a namespace named
  # after its resource path: one unity source a resource parses that header once.
  set_target_properties(${objects} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                        UNITY_BUILD "${CMAKE_UNITY_BUILD}" UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${objects} PRIVATE Qt6::QmlPrivate Qt6::Core)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    # Qt's own way (of its 6.4 CMake files, which qt_add_resources uses for a static
    # library's resources too): every executable that links the library links the objects.
    __qt_internal_propagate_object_library(${target} ${objects})
  else()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
    target_link_libraries(${target} PRIVATE Qt6::QmlPrivate)
  endif()
endfunction()
