# Browser edition, compiled with Emscripten: make -f platform/web/web.mk OUT=... GEN=... NATIVE=...
# OUT: object and program folder; GEN: generated sources (cp932 table); NATIVE: the desktop
# build folder whose generated/ holds the effects and the icon.
CXX := em++
SRC := $(sort $(filter-out platform/cp932_iconv.cpp,$(wildcard platform/*.cpp)) \
        $(wildcard platform/web/*.cpp) $(filter-out app/main.cpp,$(wildcard app/*.cpp)) \
        $(wildcard display/*.cpp game/*.cpp menus/*.cpp audio/*.cpp) resources/builtin.cpp)
SRC := $(filter-out platform/web/make_cp932_table.cpp platform/web/compare_text.cpp,$(SRC))
GENSRC := $(NATIVE)/generated/effects_data.cpp $(NATIVE)/generated/icon_data.cpp
OBJ := $(patsubst %.cpp,$(OUT)/obj/%.o,$(SRC)) $(OUT)/obj/gen/effects_data.o $(OUT)/obj/gen/icon_data.o
CXXFLAGS := -std=c++17 -O2 -Wall -Wextra -Wno-pedantic -fexceptions -I. -I$(GEN) -MMD -MP
LDFLAGS := -O2 -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144 -sALLOW_MEMORY_GROWTH=1 \
  -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0 \
  -sEXPORTED_FUNCTIONS=_main,_mk_push_event,_malloc,_free \
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,addRunDependency,removeRunDependency -msimd128
# The scaler's SSE2 path, as WebAssembly SIMD.
$(OUT)/obj/platform/scaler.o: CXXFLAGS += -msimd128 -msse2

$(OUT)/mikiwame.js: $(OBJ)
	$(CXX) $(LDFLAGS) $(OBJ) -o $@

$(OUT)/obj/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -c $< -o $@

$(OUT)/obj/gen/%.o: $(NATIVE)/generated/%.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -c $< -o $@

$(OUT)/obj/platform/web/cp932.o: $(GEN)/cp932_table.inc

-include $(OBJ:.o=.d)
