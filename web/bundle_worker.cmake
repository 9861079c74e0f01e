# Writes OUTPUT: a script that sets quillonWorkerSource to the text of the module ENGINE and the
# worker WORKER, from which the page starts its worker (a page opened from a file may start no
# worker from a file of its own).
file(READ "${ENGINE}" engine)
file(READ "${WORKER}" worker)
set(text "${engine}\n${worker}")
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "\r" "\\r" text "${text}")
string(REPLACE "\n" "\\n" text "${text}")
file(WRITE "${OUTPUT}" "// Made by the build from quillon-engine.js and worker.js.\n"
                      "var quillonWorkerSource = \"${text}\";\n")
