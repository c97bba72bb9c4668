# One interface target carries the language level, warnings and Qt safety
# defines for every target of the project.
add_library(pellucan_options INTERFACE)
target_compile_features(pellucan_options INTERFACE cxx_std_20)
target_compile_options(pellucan_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
target_compile_definitions(pellucan_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_STRICT_ITERATORS
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  OPENSSL_API_COMPAT=30000
  OPENSSL_NO_DEPRECATED
  PELLUCAN_VERSION="${PROJECT_VERSION}")
if(PELLUCAN_WERROR)
  target_compile_options(pellucan_options INTERFACE -Werror)
endif()
if(PELLUCAN_FUZZ)
  # Coverage for libFuzzer; the fuzz executables link its driver.
  target_compile_options(pellucan_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pellucan_options INTERFACE -fsanitize=address,undefined)
elseif(PELLUCAN_SANITIZE)
  target_compile_options(pellucan_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pellucan_options INTERFACE -fsanitize=address,undefined)
else()
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_definitions(pellucan_options INTERFACE _FORTIFY_SOURCE=3)
  endif()
  target_compile_definitions(pellucan_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
