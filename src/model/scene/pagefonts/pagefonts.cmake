# The page text fonts: free families from Debian's font packages (fonts-lato for the sans,
# fonts-liberation2 for the serif), copied at build time under the family names that page
# text asks for, and compiled uncompressed into the library of the scene's text (scene_model)
# as a resource whose files lie at the root of the resource tree. The resource registers itself during static
# initialisation, so every program that links the library can open ":<file name>".

set(QZ_PAGEFONTS_SOURCE_DIR /usr/share/fonts/truetype CACHE PATH
    "Folder of Debian's TrueType font packages")

# Debian's fontTools belongs to Debian's interpreter, which may not be the first python3
# on the path.
find_program(QZ_PAGEFONTS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QZ_PAGEFONTS_PYTHON)
  find_program(QZ_PAGEFONTS_PYTHON python3 REQUIRED)
endif()
execute_process(COMMAND ${QZ_PAGEFONTS_PYTHON} -c "import fontTools"
                RESULT_VARIABLE qz_pagefonts_fonttools OUTPUT_QUIET ERROR_QUIET)
if(NOT qz_pagefonts_fonttools EQUAL 0)
  message(FATAL_ERROR "${QZ_PAGEFONTS_PYTHON} cannot import fontTools: run tools/install-deps")
endif()

# resource file name | source file under QZ_PAGEFONTS_SOURCE_DIR | family | style
set(qz_pagefonts
  "CorvantineSerifSmall-Regular|liberation2/LiberationSerif-Regular.ttf|Corvantine Serif Small|Regular"
  "CorvantineSerifSmall-RegularItalic|liberation2/LiberationSerif-Italic.ttf|Corvantine Serif Small|Italic"
  "CorvantineSerifSmall-Bold|liberation2/LiberationSerif-Bold.ttf|Corvantine Serif Small|Bold"
  "CorvantineSerifSmall-BoldItalic|liberation2/LiberationSerif-BoldItalic.ttf|Corvantine Serif Small|Bold Italic"
  "CorvantineSans-Light|lato/Lato-Light.ttf|Corvantine Sans|Light"
  "CorvantineSans-LightItalic|lato/Lato-LightItalic.ttf|Corvantine Sans|Light Italic"
  "CorvantineSans-Regular|lato/Lato-Regular.ttf|Corvantine Sans|Regular"
  "CorvantineSans-RegularItalic|lato/Lato-Italic.ttf|Corvantine Sans|Italic"
  "CorvantineSans-Medium|lato/Lato-Medium.ttf|Corvantine Sans|Medium"
  "CorvantineSans-MediumItalic|lato/Lato-MediumItalic.ttf|Corvantine Sans|Medium Italic"
  "CorvantineSans-Bold|lato/Lato-Bold.ttf|Corvantine Sans|Bold"
  "CorvantineSans-BoldItalic|lato/Lato-BoldItalic.ttf|Corvantine Sans|Bold Italic"
  "CorvantineSans-ExtraBold|lato/Lato-Heavy.ttf|Corvantine Sans|ExtraBold"
  "CorvantineSans-ExtraBoldItalic|lato/Lato-HeavyItalic.ttf|Corvantine Sans|ExtraBold Italic"
)

set(qz_pagefonts_dir ${CMAKE_CURRENT_BINARY_DIR}/pagefonts)
set(qz_pagefonts_script ${CMAKE_CURRENT_LIST_DIR}/pagefonts-rename.py)
set(qz_pagefonts_files)
foreach(row IN LISTS qz_pagefonts)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 family)
  list(GET fields 3 style)
  set(source ${QZ_PAGEFONTS_SOURCE_DIR}/${source})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "Font file ${source} is missing: run tools/install-deps")
  endif()
  set(output ${qz_pagefonts_dir}/${name}.ttf)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qz_pagefonts_dir}
    COMMAND ${QZ_PAGEFONTS_PYTHON} ${qz_pagefonts_script} ${source} ${output} ${family} ${style}
    DEPENDS ${source} ${qz_pagefonts_script}
    COMMENT "Page font ${name}.ttf"
    VERBATIM)
  list(APPEND qz_pagefonts_files ${output})
endforeach()

# Compiled straight into an object file (rcc's two passes): as C++ source the fonts are a
# 39 MB file that takes the compiler most of a minute. The object joins every program that
# links the library, as a resource object must: nothing refers to it, it registers itself.
set(qz_pagefonts_entries)
foreach(file IN LISTS qz_pagefonts_files)
  get_filename_component(name ${file} NAME)
  string(APPEND qz_pagefonts_entries "    <file>${name}</file>\n")
endforeach()
set(qz_pagefonts_qrc ${qz_pagefonts_dir}/pagefonts.qrc)
file(CONFIGURE OUTPUT ${qz_pagefonts_qrc}
  CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${qz_pagefonts_entries}  </qresource>\n</RCC>\n")
qt_add_big_resources(qz_pagefonts_object ${qz_pagefonts_qrc} OPTIONS -no-compress)
# The first pass's object library, which Qt names after the resource.
qz_layer_part(rcc_object_pagefonts scene_model)
add_custom_target(scene_pagefonts DEPENDS ${qz_pagefonts_object})
add_dependencies(scene_model scene_pagefonts)
target_sources(scene_model INTERFACE ${qz_pagefonts_object})
