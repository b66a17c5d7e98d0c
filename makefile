# Builds the engine without CMake, the way engine-testing frameworks expect:
#
#   make                      ./quendrel, tuned for this machine (-march=native)
#   make EXE=name             the engine as ./name
#   make ARCH=x86-64          the portable build (any 64-bit x86 processor);
#                             any other ARCH value is passed on as -march=ARCH
#   make CXX=clang++ CXXFLAGS=... LDFLAGS=... EXTRA=...
#                             another compiler; extra compile and link flags
#   make clean                removes the object files and ./quendrel
#
# Every src/**/*.cpp is compiled (objects under build-make/, one folder per
# compiler and target so that builds for different targets do not mix) and
# linked into one executable. A compiler whose name says mingw, or a Windows
# host, links a static .exe.

EXE ?= quendrel
ARCH ?= native
CXX ?= g++

VERSION := $(shell sed -n 's/^project.quendrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ifeq ($(VERSION),)
  VERSION := unknown
endif
SOURCES := $(sort $(wildcard src/*.cpp src/*/*.cpp src/*/*/*.cpp))

ENGINE_FLAGS := -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Isrc -DQUENDREL_VERSION=\"$(VERSION)\"
ifeq ($(ARCH),native)
  ENGINE_FLAGS += -march=native -DQUENDREL_NATIVE_BUILD
else
  ENGINE_FLAGS += -march=$(ARCH)
endif

LINK_FLAGS := -pthread
ifneq ($(or $(findstring mingw,$(CXX)),$(findstring Windows_NT,$(OS))),)
  LINK_FLAGS += -static -Wl,--stack,16777216
endif

ALL_FLAGS := $(ENGINE_FLAGS) $(CXXFLAGS) $(EXTRA)
OBJDIR := build-make/$(subst /,_,$(notdir $(firstword $(CXX))))-$(ARCH)
OBJECTS := $(patsubst src/%.cpp,$(OBJDIR)/%.o,$(SOURCES))

.PHONY: all clean FORCE
all: $(EXE)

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
