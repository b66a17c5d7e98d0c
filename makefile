# Builds the engine without CMake, the way engine-testing frameworks expect:
#
#   make                      ./quendrel, the fastest build for this machine
#                             (-march=native): profile-build below, where the
#                             compiler can train here; else the plain build
#   make build                the plain build: compiled once, without a profile
#                             (quicker to rebuild while working on the code)
#   make EXE=name             the engine as ./name
#   make ARCH=x86-64          the portable build (any 64-bit x86 processor);
#                             any other ARCH value is passed on as -march=ARCH
#   make CXX=clang++ CXXFLAGS=... LDFLAGS=... EXTRA=...
#                             another compiler; extra compile and link flags
#   make CC=gcc, CC=clang     the same with the matching C++ compiler (g++,
#                             clang++, a version suffix kept), as testing
#                             frameworks pass a compiler without "++" in it
#   make profile-build        compiled with instrumentation, trained on
#                             "quendrel bench" (and a perft), then compiled
#                             again with that profile and link-time
#                             optimisation (GCC, or clang with llvm-profdata):
#                             about 5% faster, in about twice the build time
#   make clean                removes the object files and ./quendrel
#
# Every src/**/*.cpp is compiled (objects under build-make/, one folder per
# compiler and target so that builds for different targets do not mix) and
# linked into one executable, except the other platforms' files: code that
# talks to the system comes as name_posix.cpp and name_windows.cpp (and
# name_web.cpp, built by tools/build-web). A compiler whose name says mingw,
# or a Windows host, builds the Windows files and links a static .exe.

EXE ?= quendrel
ARCH ?= native
CXX ?= g++
# A C compiler given (OpenBench passes CC= for a compiler entry without
# "++"): the engine is C++, so its C++ sibling builds it, unless CXX is
# given as well. Only gcc and clang names are mapped; a CC of any other
# kind (cc from the environment) leaves CXX as it is.
ifneq ($(filter command line environment,$(origin CC)),)
  ifeq ($(filter command line environment,$(origin CXX)),)
    ifneq ($(or $(findstring gcc,$(CC)),$(findstring clang,$(CC))),)
      CXX := $(subst clang,clang++,$(subst gcc,g++,$(CC)))
    endif
  endif
endif

VERSION := $(shell sh tools/facts version 2>/dev/null)
ifeq ($(VERSION),)
  VERSION := unknown
endif
ifneq ($(or $(findstring mingw,$(CXX)),$(findstring Windows_NT,$(OS))),)
  PLATFORM := windows
else
  PLATFORM := posix
endif
OTHER_PLATFORMS := $(filter-out $(PLATFORM),posix windows web)
SOURCES := $(filter-out $(foreach p,$(OTHER_PLATFORMS),%_$(p).cpp),\
  $(sort $(wildcard src/*.cpp src/*/*.cpp src/*/*/*.cpp)))

ENGINE_FLAGS := -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Isrc -DQUENDREL_VERSION=\"$(VERSION)\"
ifeq ($(ARCH),native)
  ENGINE_FLAGS += -march=native -DQUENDREL_NATIVE_BUILD
else
  ENGINE_FLAGS += -march=$(ARCH)
endif

LINK_FLAGS := -pthread
ifeq ($(PLATFORM),windows)
  LINK_FLAGS += -static -Wl,--stack,16777216
endif

OBJDIR := build-make/$(subst /,_,$(notdir $(firstword $(CXX))))-$(ARCH)
OBJECTS := $(patsubst src/%.cpp,$(OBJDIR)/%.o,$(SOURCES))

# Profile-guided builds (PGO=generate, then PGO=use; profile-build runs both
# with the training between). Both stages compile into the same object
# folder, where GCC finds each object's profile by the object's path.
PROFILE_DIR := $(abspath $(OBJDIR)-profile)
CLANG := $(shell $(CXX) --version 2>/dev/null | grep -c clang)
KIWIPETE := r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
ifeq ($(CLANG),0)
  LTO_FLAGS := -flto=auto
  PROFILE_USE := -fprofile-use=$(PROFILE_DIR) -Wno-missing-profile
else
  LTO_FLAGS := -flto
  PROFILE_USE := -fprofile-use=$(PROFILE_DIR)/merged.profdata
endif
ifeq ($(PGO),generate)
  ENGINE_FLAGS += $(LTO_FLAGS) -fprofile-generate=$(PROFILE_DIR)
else ifeq ($(PGO),use)
  ENGINE_FLAGS += $(LTO_FLAGS) $(PROFILE_USE)
endif

ALL_FLAGS := $(ENGINE_FLAGS) $(CXXFLAGS) $(EXTRA)

# The default is the profile-guided build wherever it can be trained: the
# instrumented engine must run here (not a Windows one cross-compiled on
# another system), and clang needs llvm-profdata to read its profile.
PROFILE_DEFAULT := yes
ifeq ($(PLATFORM),windows)
  ifneq ($(OS),Windows_NT)
    PROFILE_DEFAULT :=
  endif
endif
ifneq ($(CLANG),0)
  ifeq ($(shell command -v llvm-profdata 2>/dev/null),)
    PROFILE_DEFAULT :=
  endif
endif

.PHONY: all build clean profile-build FORCE
ifneq ($(PGO),)
# The stages of profile-build build the engine itself.
all: $(EXE)
else ifeq ($(PROFILE_DEFAULT),yes)
all: profile-build
else
all: $(EXE)
endif

build: $(EXE)

profile-build:
	rm -rf $(PROFILE_DIR)
	$(MAKE) PGO=generate $(EXE)
	$(abspath $(EXE)) bench >/dev/null
	$(abspath $(EXE)) perft 4 $(KIWIPETE) >/dev/null
ifneq ($(CLANG),0)
	llvm-profdata merge -output=$(PROFILE_DIR)/merged.profdata $(PROFILE_DIR)/*.profraw
endif
	$(MAKE) PGO=use $(EXE)

$(EXE): $(OBJECTS)
	$(CXX) $(ALL_FLAGS) $(OBJECTS) $(LINK_FLAGS) $(LDFLAGS) -o $@

# Recompile everything when the flags change, not only when a source does.
$(OBJDIR)/flags: FORCE
	@mkdir -p $(OBJDIR)
	@echo '$(CXX) $(ALL_FLAGS)' | cmp -s - $@ || echo '$(CXX) $(ALL_FLAGS)' > $@

$(OBJDIR)/%.o: src/%.cpp $(OBJDIR)/flags
	@mkdir -p $(dir $@)
	$(CXX) $(ALL_FLAGS) -MMD -MP -c $< -o $@

clean:
	rm -rf build-make $(EXE)

-include $(OBJECTS:.o=.d)
