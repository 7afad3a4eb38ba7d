# zarvi_warnings(target): the project's warning set; -Werror with ZARVI_WERROR (CI).
function(zarvi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
  if(ZARVI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
