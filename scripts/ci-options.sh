# The CMake options of the build CI makes (scripts/test.sh), shared with scripts/build-cost.sh --ci:
# everything under AddressSanitizer and UndefinedBehaviorSanitizer, unity build, with assertions
# (Debug). The layers alone are optimised (-O1): the play-tests' frames, drawn without shading
# but for the pictures they take, spend most of their time in the game's own code, which runs
# about four times as fast at -O1 as unoptimised under the sanitizers; the test, benchmark and fuzz
# programs, which only call it, stay unoptimised and cheap to compile. Batches of 32 sources cost
# a fifth less than batches of 16 and leave enough units to keep two cores busy; 64 saves little
# more. Layers are shared libraries, so the twenty
# programs link against them instead of each linking every object again (links cost 46 CPU-seconds
# instead of 74, the gap growing with the code; the tests run as fast).
# Compiled with clang: the same build costs half the CPU time it costs with GCC (410 CPU-seconds
# against 797), and clang's UndefinedBehaviorSanitizer also checks float-to-int conversions.
# Developers build with the system's default compiler, GCC.
# A compiler warning is an error (QV_WERROR): CI stops at the unit that warns and names it.
qv_ci_options=(-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=address,undefined -DCMAKE_UNITY_BUILD=ON
  -DCMAKE_UNITY_BUILD_BATCH_SIZE=32 -DQV_SHARED_LAYERS=ON -DQV_WERROR=ON -DQV_LAYER_OPTIMISATION=-O1
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
