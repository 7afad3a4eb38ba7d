# zarvi_warnings(target): the project's warning set; -Werror with ZARVI_WERROR (CI).
function(zarvi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(ZARVI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
