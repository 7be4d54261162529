# MuPDF, the PDF engine behind the program's one PDF wrapper, as Debian's static build: the
# library, its bundled helpers and the system libraries they were built against. Static
# archives are linked in this order, each before what it needs.
#
#   qz::mupdf  (INTERFACE IMPORTED)

if(TARGET qz::mupdf)
  return()
endif()

find_path(QZ_MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(QZ_MUPDF_LIBRARY NAMES libmupdf.a REQUIRED)
find_library(QZ_MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a REQUIRED)
set(qz_mupdf_needs harfbuzz freetype jbig2dec openjp2 jpeg gumbo mujs z m)
set(qz_mupdf_libraries ${QZ_MUPDF_LIBRARY} ${QZ_MUPDF_THIRD_LIBRARY})
foreach(name IN LISTS qz_mupdf_needs)
  find_library(QZ_MUPDF_NEEDS_${name} NAMES ${name} REQUIRED)
  list(APPEND qz_mupdf_libraries ${QZ_MUPDF_NEEDS_${name}})
endforeach()

add_library(qz::mupdf INTERFACE IMPORTED)
target_include_directories(qz::mupdf SYSTEM INTERFACE ${QZ_MUPDF_INCLUDE_DIR})
target_link_libraries(qz::mupdf INTERFACE ${qz_mupdf_libraries})
# The engine's interpreter opens each content stream through pdf_open_contents_stream; the
# worker's page runs put a filter of their own behind it (src/mupdf/pagerun-budget.cpp),
# which every link of the engine takes instead.
target_link_options(qz::mupdf INTERFACE "LINKER:--wrap=pdf_open_contents_stream")
