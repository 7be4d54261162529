# Modules of the project: shared libraries that a program loads from its own folder when it
# first needs them, for code whose libraries would otherwise be loaded at every start. A
# module holds only its own code; what it takes from the project's libraries is the
# program's, which exports exactly that (tools/module-imports lists it).
#
#   qz_module_imports(module)          after the module's add_library(... MODULE ...)
#   qz_export_to_module(program module)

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
endfunction()
