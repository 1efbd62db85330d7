// Linked into every web program (--post-js). A program's main runs across many browser turns:
// Flip suspends it and the browser resumes it (asyncify). When main finally returns, no caller
// is left to end the program, so this does it: the page's onExit then sees the status, as if
// the program had ended on the desktop.
(function () {
  var rewind = Asyncify.doRewind;
  Asyncify.doRewind = function (ptr) {
    var result = rewind(ptr);
    // No suspension pending after the resumed call: main has returned with result.
    if (!Asyncify.currData && Asyncify.state === Asyncify.State.Normal && !ABORT) {
      try {
        exit(typeof result === 'number' ? result : 0);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;  // the normal way out of exit
      }
    }
    return result;
  };
})();
