# Precompiled headers that every target of a clang build shares.
#
# Nearly every unit of the project, a unity batch or a target's moc sources, starts by parsing
# the same standard, QtCore and fmt headers: in CI's sanitizer build that was 40 % of a unit's
# compile time (2.8 s of 6.8 s for the first batch of the support library's tests). A header
# precompiled once per target costs about as much as it saves, since most targets have one or
# two batches; one that all targets share is compiled a few times per build and read by
# every unit, which took a quarter to a third off each (6.9 s to 5.2 s, 6.1 s to 4.2 s).
#
# clang reads a precompiled header only into a unit compiled with the same optimisation level,
# sanitizers (libFuzzer's coverage included) and threads option: a target uses the shared
# header made with its own compile options. A macro that the header was made with stays
# defined in the unit, so only targets that link Qt and fmt, whose macros (QT_CORE_LIB,
# QT_NO_DEBUG, FMT_SHARED) it was made with, use one; test executables use one that holds
# GoogleTest too. The headers here depend on no macro of a single Qt module (QTest does, on
# QT_GUI_LIB, and stays out).
#
# The headers reach every unit whether it includes them or not: an include that a source
# forgets still breaks the development build (g++, without precompiled headers).

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(QZ_SHARED_PCH "Precompiled headers shared by all targets" ON)
else()
  set(QZ_SHARED_PCH OFF)
endif()
# Threads are a language option of a unit; GStreamer's package gives "-pthread" to the units
# that use it, which a folder's own imported target hides from the choice of a header below.
# Every unit of the project runs with threads, so all compile alike.
if(QZ_SHARED_PCH AND NOT QZ_PCH)
  add_compile_options(-pthread)
endif()

set(QZ_SHARED_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <functional>
    <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread> <utility>
    <vector> <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
    <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QLoggingCategory>
    <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir>
    <QThread> <QTimer> <QUrl> <QUuid> <QVariant> <fmt/chrono.h> <fmt/format.h>)
set(QZ_SHARED_PCH_TEST_HEADERS <gtest/gtest.h>)

# Sets out to every target defined in dir and the folders below it.
function(qz_targets_below out dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qz_targets_below(below "${subdir}")
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every folder has been read and every target has its compile options.
function(qz_shared_precompiled_headers)
  if(NOT QZ_SHARED_PCH OR QZ_PCH)
    return()
  endif()
  qz_targets_below(targets "${PROJECT_SOURCE_DIR}")
  set(hosts)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own_pch OR reused)
      continue()
    endif()
    qz_link_closure(linked imported ${target})
    if(NOT imported MATCHES "Qt6::" OR NOT "fmt::fmt" IN_LIST imported)
      continue()
    endif()
    set(test FALSE)
    if("GTest::gtest" IN_LIST imported OR "GTest::gmock" IN_LIST imported)
      set(test TRUE)
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    # One host per set of options, named by a digest of them.
    string(MD5 key "${test}|${options}")
    string(SUBSTRING "${key}" 0 8 key)
    set(host qz_pch_${key})
    if(NOT host IN_LIST hosts)
      list(APPEND hosts ${host})
      set(source "${CMAKE_BINARY_DIR}/qz_pch/${host}.cpp")
      file(WRITE "${source}" "// The target that compiles a shared precompiled header.\n")
      add_library(${host} OBJECT "${source}")
      set_target_properties(${host} PROPERTIES COMPILE_OPTIONS "${options}" AUTOMOC OFF
                            UNITY_BUILD OFF)
      target_link_libraries(${host} PRIVATE Qt6::Core fmt::fmt)
      set(headers ${QZ_SHARED_PCH_HEADERS})
      if(test)
        target_link_libraries(${host} PRIVATE GTest::gtest)
        list(APPEND headers ${QZ_SHARED_PCH_TEST_HEADERS})
      endif()
      target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()
