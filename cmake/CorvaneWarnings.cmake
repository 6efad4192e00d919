# Our own code builds clean with -Wall -Wextra; JUCE's headers come in as system headers.
function(corvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
