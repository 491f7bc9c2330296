# shellcheck shell=bash disable=SC2034  # sourced; the variables are for the scripts that source it
# The run script's build tree, sourced by ./run.sh and tools/check_run_tree.sh so the two cannot
# drift apart: an optimised build of the game, its data and the tools that make them, in batches
# (a cold tree costs two fifths of the CPU time), with no tests, benchmarks or fuzz targets.
# Paths are relative to the repository's root.
FH_RUN_TREE=build-run
FH_RUN_CMAKE_OPTIONS=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DFH_BUILD_TESTS=OFF -DFH_BUILD_BENCH=OFF -DFH_FUZZ=OFF
                      -DFH_SANITIZE=OFF -DFH_UNITY=ON)
# The stages ./run.sh builds in turn, as "label:target ...". The last stages the run folder
# (data/CMakeLists.txt names it "run" below the tree).
FH_RUN_STAGES=("building the game:fernhollow" "making the game's data:fh_run")
FH_RUN_FOLDER="$FH_RUN_TREE/run"
