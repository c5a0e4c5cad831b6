// tessaline-run under Node sees what the native program sees: the environment that Node was
// started with (the locale's names LC_ALL, LC_NUMERIC and LANG, the tests' switches), without
// emscripten's defaults for the variables that it has not; and a terminal only where a
// standard stream is one, as emscripten's real file system takes all three to be.
Module['preRun'] = [function () {
  for (const name of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[name] = undefined;
  Object.assign(ENV, process.env);
}];
Module['onRuntimeInitialized'] = function () {
  const tty = require('tty');
  for (const fd of [0, 1, 2]) FS.streams[fd].tty = tty.isatty(fd);
};
