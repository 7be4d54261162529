# Modules of the project: shared libraries that a program loads from its own folder when it
# first needs them, for code whose libraries would otherwise be loaded at every start. A
# module holds only its own code; what it takes from the project's libraries is the
# program's, which exports exactly that (tools/module-imports lists it).
#
#   qz_add_module(library FOLDER folder OBJECTS objects MODULE module ENTRY entry
#                 DEPS ... MODULE_DEPS ...)
#   qz_module_imports(module)          after the module's add_library(... MODULE ...)
#   qz_export_to_module(program module)

# Takes the sources of a folder library's src/<folder> out of it into the object library
# `objects`, which a program that always needs them links (the tests do), and into the module
# `module`, built into bin/ beside the programs, with only `MODULE_DEPS` linked. The module's
# one entry, `entry`, is what the program looks for in itself first: a program that links the
# objects keeps and exports it.
function(qz_add_module library)
  cmake_parse_arguments(arg "" "FOLDER;OBJECTS;MODULE;ENTRY" "DEPS;MODULE_DEPS" ${ARGN})
  get_target_property(sources ${library} SOURCES)
  set(module_sources ${sources})
  list(FILTER sources EXCLUDE REGEX "/src/${arg_FOLDER}/")
  list(FILTER module_sources INCLUDE REGEX "/src/${arg_FOLDER}/")
  set_property(TARGET ${library} PROPERTY SOURCES ${sources})

  add_library(${arg_OBJECTS} OBJECT ${module_sources})
  qz_layer_member(${arg_OBJECTS})
  target_link_libraries(${arg_OBJECTS} PUBLIC ${library} PRIVATE ${arg_DEPS})
  target_include_directories(${arg_OBJECTS} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_options(${arg_OBJECTS} INTERFACE LINKER:-u,${arg_ENTRY}
                      LINKER:--export-dynamic-symbol=${arg_ENTRY})

  # What the module takes from the project's own libraries stays undefined here and is the
  # program's.
  add_library(${arg_MODULE} MODULE $<TARGET_OBJECTS:${arg_OBJECTS}>)
  qz_layer_member(${arg_MODULE})
  target_link_libraries(${arg_MODULE} PRIVATE ${arg_MODULE_DEPS})
  set_target_properties(${arg_MODULE} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                        "${CMAKE_BINARY_DIR}/bin")
  qz_module_imports(${arg_MODULE})
endfunction()

function(qz_module_imports module)
  set(imports ${CMAKE_BINARY_DIR}/modules/${module}.imports)
  add_custom_command(OUTPUT ${imports}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/modules
    COMMAND ${PROJECT_SOURCE_DIR}/tools/module-imports $<TARGET_FILE:${module}> ${imports}
    DEPENDS ${module} ${PROJECT_SOURCE_DIR}/tools/module-imports
    COMMENT "Listing what ${module} takes from the programs" VERBATIM)
  add_custom_target(${module}_imports DEPENDS ${imports})
  set_property(TARGET ${module} PROPERTY QZ_MODULE_IMPORTS ${imports})
endfunction()

# The program is built after the module, which it finds beside itself.
function(qz_export_to_module program module)
  get_target_property(imports ${module} QZ_MODULE_IMPORTS)
  # A response file of the compiler driver's: clang reads one handed to the linker itself too.
  target_link_options(${program} PRIVATE "@${imports}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${imports})
  add_dependencies(${program} ${module}_imports)
  # A service's instance that the module read from a copy of its own would be one the program
  # never set.
  if(QZ_BUILD_TESTS)
    add_test(NAME ModuleImports.${program}.${module}
             COMMAND ${PROJECT_SOURCE_DIR}/tools/module-imports --check
                     $<TARGET_FILE:${program}> $<TARGET_FILE:${module}>)
    set_tests_properties(ModuleImports.${program}.${module} PROPERTIES TIMEOUT ${QZ_TEST_TIMEOUT})
  endif()
endfunction()
