# cmake -DQZ_TARGETS=<QzTargets.cmake> -DWORK=<folder> -DGENERATOR=<generator>
#       -DCXX=<compiler> -P layer-check.cmake
# The layer check of a small tree of two layers and the programs beside them: a correct tree
# configures, and each wrong link or import stops the configure run with exactly its faults.
# The cases share one tree and one build folder, so that the compiler is looked for once.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/tree/low" "${WORK}/tree/view")
file(WRITE "${WORK}/tree/one.cpp" "int one() { return 1; }\n")
file(WRITE "${WORK}/tree/main.cpp" "int main() { return 0; }\n")
file(WRITE "${WORK}/tree/low/qmldir" "module files.style\nStyle 1.0 Style.qml\n")
file(WRITE "${WORK}/tree/low/Style.qml" "import QtQuick\nQtObject {}\n")
file(WRITE "${WORK}/tree/view/qmldir" "module view.controls\nButton 1.0 Button.qml\n")
file(WRITE "${WORK}/tree/view/Button.qml"
  "import QtQuick\nimport QtQuick.Controls as Controls\nimport files.style\nItem {}\n")
file(WRITE "${WORK}/tree/view/logic.js" ".pragma library\n.import files.style 1.0 as Style\n")
file(WRITE "${WORK}/tree/main.qml"
  "import QtQuick\nimport view.controls as View\nimport \"view\"\nItem {}\n")
# "files" ships its QML through Qt's own qt_add_resources, "view" records its QML with
# qz_layer_qml: the check reads both. The library "files" links an imported target whose last part is a later library's name,
# privately (its users see $<LINK_ONLY:ext::view>), and "view" links one of its own layer's
# libraries under a condition: neither is a fault. Test support and the programs beside may
# use the desktop program's libraries.
file(WRITE "${WORK}/tree/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.25)
project(layers LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Core)
include("${QZ_TARGETS}")
add_library(ext::view INTERFACE IMPORTED)
set(QZ_LAYERS low high beside)

set(QZ_LAYER low)
set(QZ_LAYER_INDEX 0)
qz_add_library(base INTERFACE)
qz_add_library(files SOURCES one.cpp PUBLIC_DEPS base PRIVATE_DEPS ext::view)
qt_add_resources(files files_qml PREFIX /qt/qml/files/style BASE low FILES low/qmldir low/Style.qml)

set(QZ_LAYER high)
set(QZ_LAYER_INDEX 1)
qz_add_library(view SOURCES one.cpp PRIVATE_DEPS files)
target_link_libraries(view PUBLIC $<$<CONFIG:Debug>:base>)
qz_layer_qml(view FILES view/qmldir view/Button.qml view/logic.js)
add_executable(app main.cpp)
qz_layer_member(app)
target_link_libraries(app PRIVATE view)
qz_layer_qml(app FILES main.qml)

set(QZ_LAYER beside)
set(QZ_LAYER_INDEX 2)
qz_add_library(rescue SOURCES one.cpp)
qz_add_library(rescue_cli INTERFACE PUBLIC_DEPS rescue files)
unset(QZ_LAYER)

qz_add_library(files_testsupport TEST_SUPPORT SOURCES one.cpp PUBLIC_DEPS view rescue)

include(case.cmake)
qz_check_layers(BESIDE beside)
]=])

set(failures "")
# layer_case(name code [fault ...]): configures the tree with code added after every folder is
# read; with no fault it must configure, else fail with these faults and no other.
function(layer_case name code)
  file(WRITE "${WORK}/tree/case.cmake" "${code}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${WORK}/tree" -B "${WORK}/build" -G "${GENERATOR}"
            -DCMAKE_CXX_COMPILER=${CXX} "-DQZ_TARGETS=${QZ_TARGETS}" -DQZ_BUILD_TESTS=ON
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
  set(found "")
  string(REGEX MATCH "order of the layers \\(see QZ_LAYERS\\):\n(.*)\nCall Stack" block
         "${output}")
  if(block)
    string(REPLACE "\n" ";" lines "${CMAKE_MATCH_1}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line)
        list(APPEND found "${line}")
      endif()
    endforeach()
  endif()
  set(expected "${ARGN}")
  list(SORT found)
  list(SORT expected)
  set(fault "")
  if(NOT expected AND NOT result EQUAL 0)
    set(fault "should configure, failed (${result})")
  elseif(expected AND result EQUAL 0)
    set(fault "should fail, configured")
  elseif(NOT found STREQUAL expected)
    list(JOIN found "\n    " found_text)
    list(JOIN expected "\n    " expected_text)
    set(fault "faults:\n    ${found_text}\n  expected:\n    ${expected_text}")
  endif()
  if(fault)
    set(failures "${failures}\n${name}: ${fault}\n${output}" PARENT_SCOPE)
  else()
    message(STATUS "${name}: as expected")
  endif()
endfunction()

layer_case("correct tree" "")
layer_case("later layer, linked directly"
  "target_link_libraries(files PUBLIC view)"
  "files (layer low) uses view of the later layer high")
layer_case("later layer, under a condition"
  "target_link_libraries(files PRIVATE $<$<CONFIG:Debug>:view>)"
  "files (layer low) uses view of the later layer high")
layer_case("own layer, defined after it"
  "target_link_libraries(base INTERFACE files)"
  "base (layer low) uses files, defined after it in layer low")
layer_case("test support used by a library"
  "target_link_libraries(view PRIVATE files_testsupport)"
  "view (layer high) uses files_testsupport, which only tests may use")
set(beside "a library of the programs beside the desktop program (layer beside)")
layer_case("desktop library, library beside"
  "target_link_libraries(view INTERFACE rescue)"
  "view (layer high) uses rescue, ${beside}")
layer_case("desktop program, library beside"
  "target_link_libraries(app PRIVATE rescue_cli)"
  "app (layer high) uses rescue_cli, ${beside}")
set(later_view "the later library view (layer high)")
layer_case("QML import of a later library's module"
  [=[set(wrong "${CMAKE_CURRENT_SOURCE_DIR}/low/Wrong.qml")
file(WRITE "${wrong}" "import QtQuick\nimport view.controls\nItem {}\n")
qz_layer_qml(files FILES ${wrong})]=]
  "files (layer low) imports view.controls of ${later_view} in low/Wrong.qml")
layer_case("QML import of a later library's module by its resource path"
  [=[set(wrong "${CMAKE_CURRENT_SOURCE_DIR}/low/Wrong.qml")
file(WRITE "${wrong}" "import QtQuick\nimport \"qrc:/qt/qml/view/controls\"\nItem {}\n")
qz_layer_qml(files FILES ${wrong})]=]
  "files (layer low) imports view.controls of ${later_view} in low/Wrong.qml")
# A quoted import names a place: every spelling of a later library's folder or file is
# refused, by its path in the resources or relative to the importing file's own place there
# (or on disk, for files that no resources hold). Each row: the import, how both libraries
# ship their QML (resources at /qt/qml/files/style and /qt/qml/view/controls, or recorded
# only), and the name the fault gives ("-" for none).
set(quoted_rows
  "qrc:/qt/qml/view/controls/|resources|view.controls"
  ":/qt/qml/view/controls//|resources|view.controls"
  "qrc:/qt/qml/files/style/../../view/controls|resources|view.controls"
  "../../view/controls|resources|view.controls"
  "../../view/./controls/|resources|view.controls"
  "../../view/controls/logic.js|resources|../../view/controls/logic.js"
  "../view|recorded|view.controls"
  ".|resources|-"
  "../style/|resources|-"
  "https://example.org/view/controls|resources|-")
foreach(row IN LISTS quoted_rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 quoted)
  list(GET row 1 via)
  list(GET row 2 shown)
  # The file is only read, never compiled: a plain import line is enough.
  file(WRITE "${WORK}/tree/low/Wrong.qml" "import QtQuick\nimport \"${quoted}\"\nItem {}\n")
  set(code [=[set(wrong "${CMAKE_CURRENT_SOURCE_DIR}/low/Wrong.qml")
]=])
  if(via STREQUAL "resources")
    string(APPEND code [=[qt_add_resources(view view_qml PREFIX /qt/qml/view/controls BASE view
                 FILES view/qmldir view/Button.qml view/logic.js)
qt_add_resources(files files_wrong PREFIX /qt/qml/files/style BASE low FILES ${wrong})]=])
  else()
    string(APPEND code [=[qz_layer_qml(files FILES ${wrong})]=])
  endif()
  if(shown STREQUAL "-")
    layer_case("quoted QML import \"${quoted}\" (${via})" "${code}")
  else()
    layer_case("quoted QML import \"${quoted}\" (${via})" "${code}"
      "files (layer low) imports ${shown} of ${later_view} in low/Wrong.qml")
  endif()
endforeach()
layer_case("QML that plain qt_add_resources ships"
  [=[set(wrong "${CMAKE_CURRENT_SOURCE_DIR}/low/Wrong.qml")
file(WRITE "${wrong}" "import QtQuick\nimport view.controls\nItem {}\n")
qt_add_resources(files files_wrong PREFIX /wrong BASE low FILES ${wrong})]=]
  "files (layer low) imports view.controls of ${later_view} in low/Wrong.qml")
set(no_layer "belongs to no layer: make it with qz_add_library, or enter it with qz_layer_member or qz_test_support")
layer_case("plain add_library helpers linked across layers"
  "add_library(outer INTERFACE)\nadd_library(inner STATIC one.cpp)
target_link_libraries(outer INTERFACE inner)\ntarget_link_libraries(inner PUBLIC view)
target_link_libraries(files PRIVATE outer)"
  "outer (.) ${no_layer}" "inner (.) ${no_layer}"
  "files (layer low) uses view through outer, inner of the later layer high")
layer_case("helper that reaches test support"
  "add_library(helper INTERFACE)\ntarget_link_libraries(helper INTERFACE files_testsupport)
target_link_libraries(view PRIVATE helper)"
  "helper (.) ${no_layer}"
  "view (layer high) uses files_testsupport through helper, which only tests may use")
set(by_hand "is a library entered by hand (qz_layer_member, qz_test_support): make it with qz_add_library")
layer_case("libraries entered by hand"
  "set(QZ_LAYER high)\nset(QZ_LAYER_INDEX 1)\nadd_library(odd STATIC one.cpp)\nqz_layer_member(odd)
add_library(odd_testsupport INTERFACE)\nqz_test_support(odd_testsupport)"
  "odd ${by_hand}" "odd_testsupport ${by_hand}")
layer_case("program of a layer made with add_executable alone"
  "add_executable(daemon main.cpp)\ntarget_link_libraries(daemon PRIVATE rescue)"
  "daemon (.) ${no_layer}")
layer_case("second program of the desktop program, library beside"
  "set(QZ_LAYER high)\nset(QZ_LAYER_INDEX 1)\nadd_executable(daemon main.cpp)
qz_layer_member(daemon)\ntarget_link_libraries(daemon PRIVATE rescue)"
  "daemon (layer high) uses rescue, ${beside}")
layer_case("every fault at once"
  "target_link_libraries(files PUBLIC view)\ntarget_link_libraries(view PRIVATE files_testsupport)"
  "files (layer low) uses view of the later layer high"
  "view (layer high) uses files_testsupport, which only tests may use")

# A source file that a library's list leaves out would go unbuilt; a subfolder with a
# CMakeLists.txt of its own answers for its files.
file(MAKE_DIRECTORY "${WORK}/tree/low/own")
file(WRITE "${WORK}/tree/low/own/CMakeLists.txt" "# Read by no one here.\n")
file(WRITE "${WORK}/tree/low/own/elsewhere.cpp" "int elsewhere() { return 3; }\n")
layer_case("a file of its own folder's" "")
file(WRITE "${WORK}/tree/low/left-out.cpp" "int leftOut() { return 2; }\n")
layer_case("a source file that no target compiles" ""
  "low/left-out.cpp is a source file that no target compiles")
file(REMOVE_RECURSE "${WORK}/tree/low/left-out.cpp" "${WORK}/tree/low/own")

# A layer's folder lists its libraries (qz_layer_libraries): one that the list leaves out, one
# without a CMakeLists.txt and one that makes no library of the layer stop the configure run,
# so that none is left out of the build or of the check. Each row: the list, the folder made
# without a CMakeLists.txt, the folder whose CMakeLists.txt makes nothing, and the fault
# expected ("-" for none, and to configure).
file(WRITE "${WORK}/listed/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.25)
project(listed LANGUAGES NONE)
include("${QZ_TARGETS}")
set(QZ_LAYER layer)
set(QZ_LAYER_INDEX 0)
add_subdirectory(layer)
]=])
set(unlisted "is a library that [^ ]*listed/layer/CMakeLists.txt does not list")
set(layer_rows
  "first second|-|-|-"
  "first|-|-|listed/layer/second ${unlisted}"
  "first second|third|-|listed/layer/third ${unlisted}"
  "first second third|third|-|listed/layer/third has no CMakeLists.txt"
  "first second|-|second|listed/layer/second builds no library of the layer")
foreach(row IN LISTS layer_rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 listed)
  list(GET row 1 bare)
  list(GET row 2 empty)
  list(GET row 3 expected)
  file(REMOVE_RECURSE "${WORK}/listed/layer" "${WORK}/listed-build")
  foreach(library IN ITEMS first second)
    file(MAKE_DIRECTORY "${WORK}/listed/layer/${library}")
    if(library STREQUAL empty)
      file(WRITE "${WORK}/listed/layer/${library}/CMakeLists.txt" "# Nothing yet.\n")
    else()
      file(WRITE "${WORK}/listed/layer/${library}/CMakeLists.txt"
           "qz_add_library(${library} INTERFACE)\n")
    endif()
  endforeach()
  if(NOT bare STREQUAL "-")
    file(MAKE_DIRECTORY "${WORK}/listed/layer/${bare}")
    file(WRITE "${WORK}/listed/layer/${bare}/notes.txt" "not built\n")
  endif()
  file(WRITE "${WORK}/listed/layer/CMakeLists.txt" "qz_layer_libraries(${listed})\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${WORK}/listed" -B "${WORK}/listed-build" -G "${GENERATOR}"
            "-DQZ_TARGETS=${QZ_TARGETS}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
  set(name "a layer that lists ${listed}, folder without a CMakeLists.txt ${bare}, empty ${empty}")
  # CMake wraps the lines of a message.
  string(REGEX REPLACE "[ \n]+" " " output_line "${output}")
  if(expected STREQUAL "-")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n${name}: should configure, failed (${result})\n${output}")
    endif()
  elseif(result EQUAL 0 OR NOT output_line MATCHES "${expected}")
    set(failures "${failures}\n${name}: should fail with ${expected}\n${output}")
  else()
    message(STATUS "${name}: as expected")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
