# Warning flags for the project's own targets (never for third-party headers, which come in
# as system includes).
function(stay_aboard_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(STAY_ABOARD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(STAY_ABOARD_SANITIZE)
    # The sanitizers' instrumentation makes GCC's maybe-uninitialized analysis report false
    # positives inside the standard library.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -Wno-maybe-uninitialized)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()
