/*
 * Checks jar merging from the name rules up: how single entry names are classified and split into
 * versions, and how provider files are joined. Then, on small jars written to a scratch directory
 * and opened with zipReader, it checks which entries planMerge keeps, which it generates and which
 * notes it gives. Each plan test compares the steps' names in order, so every expectation also
 * fixes the order in which entries come out.
 */
#include "pack/jarMerge.h"

#include <gtest/gtest.h>

#include <utility>

#include "archive/zipFormat.h"
#include "tests/support/testSupport.h"

namespace {

// The plain cases mark the edges: a signature counts only directly under META-INF/ and with a name
// before its extension. A provider file counts only directly under META-INF/services/ spelled in
// lower case, unlike the manifest and signatures, which match in any case. A versioned module
// descriptor needs something between the slashes.
TEST(classifyJarEntry, tellsWhatMergingDoesWithAName) {
  struct nameCase {
    const char* name;
    jarEntryKind kind;
  };
  const nameCase cases[] = {
      {"META-INF/MANIFEST.MF", jarEntryKind::manifest},
      {"meta-inf/manifest.mf", jarEntryKind::manifest},
      {"META-INF/SIGNER.SF", jarEntryKind::signature},
      {"META-INF/signer.rsa", jarEntryKind::signature},
      {"META-INF/A.DSA", jarEntryKind::signature},
      {"META-INF/A.EC", jarEntryKind::signature},
      {"META-INF/.SF", jarEntryKind::plain},
      {"META-INF/sub/A.SF", jarEntryKind::plain},
      {"A.SF", jarEntryKind::plain},
      {"META-INF/services/java.sql.Driver", jarEntryKind::service},
      {"META-INF/services/", jarEntryKind::plain},
      {"META-INF/services/a/b", jarEntryKind::plain},
      {"META-INF/SERVICES/java.sql.Driver", jarEntryKind::plain},
      {"module-info.class", jarEntryKind::moduleInfo},
      {"META-INF/versions/11/module-info.class", jarEntryKind::moduleInfo},
      {"META-INF/versions//module-info.class", jarEntryKind::plain},
      {"a/module-info.class", jarEntryKind::plain},
      {"META-INF/INDEX.LIST", jarEntryKind::index},
      {"META-INF/", jarEntryKind::plain},
      {"META-INF/LICENSE", jarEntryKind::plain},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kind, classifyJarEntry(c.name));
  }
}

// Nine digits are taken as a version and ten are not. A leading zero, a non-digit, an empty
// version, a directory, a name under an inner META-INF/ or a differently cased prefix each make
// the name plain, so base and version are compared only when a base is expected.
TEST(splitVersionedName, findsWhatJavasMultiReleaseLookupFinds) {
  struct nameCase {
    const char* name;
    const char* base;  // null: not a version Java looks up
    int version;
  };
  const nameCase cases[] = {
      {"META-INF/versions/11/a/B.class", "a/B.class", 11},
      {"META-INF/versions/8/x.txt", "x.txt", 8},
      {"META-INF/versions/123456789/x", "x", 123456789},
      {"META-INF/versions/7/x.txt", nullptr, 0},  // below Java's base
      {"META-INF/versions/09/x.txt", nullptr, 0},
      {"META-INF/versions/1234567890/x", nullptr, 0},
      {"META-INF/versions/1x/y", nullptr, 0},
      {"META-INF/versions//x", nullptr, 0},
      {"META-INF/versions/11/", nullptr, 0},
      {"META-INF/versions/11/a/", nullptr, 0},  // a directory
      {"META-INF/versions/11/META-INF/services/a.B", nullptr, 0},
      {"meta-inf/versions/11/a/B.class", nullptr, 0},
      {"META-INF/Versions/11/a/B.class", nullptr, 0},
      {"a/B.class", nullptr, 0},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string base;
    int version = 0;
    EXPECT_EQ(c.base != nullptr, splitVersionedName(c.name, &base, &version));
    if (c.base) {
      EXPECT_EQ(c.base, base);
      EXPECT_EQ(c.version, version);
    }
  }
}

// Trace: the first file gives app.First and app.Second. In the second, the comments, CRLF endings,
// the empty line and surrounding spaces and tabs are stripped, leaving lib.Third; the repeated
// app.First and app.Second are dropped as already named.
TEST(joinServiceFiles, namesEachProviderOnceInFirstJarOrder) {
  EXPECT_EQ("app.First\napp.Second\nlib.Third\n",
            joinServiceFiles({"app.First\napp.Second",
                              "# the library's\r\n\r\n  lib.Third  # own\r\n"
                              "app.First\n\tapp.Second\t\n"}));
  EXPECT_EQ("", joinServiceFiles({"", "# nothing\n"}));
}

// Collects what the zip writer emits, so a whole jar is built in memory before being written to
// disk.
class stringSink : public byteSink {
 public:
  void write(const char* bytes, size_t count) override {
    text.append(bytes, count);
  }
  std::string text;
};

// Writes a jar of stored entries, each name with its content, through the
// archive writer.
void writeJar(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
  using namespace zipFormat;
  stringSink sink;
  zipWriter writer(&sink, 0);
  for (const auto& [name, content] : entries) {
    // Only the name and a central header of the right length, starting with its signature and
    // otherwise zeros, are set.
    zipEntry model;
    model.name = name;
    put4(&model.header, kCentralSignature);
    model.header.append(kCentralLength - 4, '\0');
    writer.addEntry(model, content);
  }
  writer.finish("");
  writeFile(path, sink.text);
}

// Trace: app.jar's manifest and provider file come first but are generated. The manifest gains
// Multi-Release from lib.jar, and the provider file gains b.Provider while naming a.Provider once.
// lib.jar's manifest, signature files and both module descriptors go, as does app.jar's index once
// a library is merged. lib.jar's a/ and shared.txt add nothing, their names being taken. app.jar's
// signature goes because its manifest and provider file changed.
TEST(planMerge, takesEachNameOnceAndLeavesOutWhatMergingInvalidates) {
  scratchDirectory dir;
  writeJar(dir / "app.jar",
           {{"META-INF/MANIFEST.MF", "Main-Class: a.A\r\n\r\n"},
            {"META-INF/APP.SF", "signature"},
            {"META-INF/services/s.S", "a.Provider\n"},
            {"a/", ""},
            {"a/A.class", "app class"},
            {"shared.txt", "application"},
            {"META-INF/INDEX.LIST", "index of app.jar"}});
  writeJar(dir / "lib.jar",
           {{"META-INF/MANIFEST.MF", "Multi-Release: true\r\n\r\n"},
            {"META-INF/LIB.SF", "signature"},
            {"META-INF/LIB.RSA", "block"},
            {"module-info.class", "module"},
            {"META-INF/versions/9/module-info.class", "module"},
            {"META-INF/services/s.S", "b.Provider\na.Provider\n"},
            {"a/", ""},
            {"b/B.class", "library class"},
            {"shared.txt", "library"}});
  zipReader app(dir / "app.jar"), lib(dir / "lib.jar");
  mergePlan plan = planMerge({&app, &lib});

  std::vector<std::string> names, generated;
  for (const mergeStep& step : plan.steps) {
    names.push_back(step.model().name);
    if (step.generated)
      generated.push_back(step.model().name + ": " + step.content);
  }
  EXPECT_EQ(
      (std::vector<std::string>{"META-INF/MANIFEST.MF", "META-INF/services/s.S",
                                "a/", "a/A.class", "shared.txt", "b/B.class"}),
      names);
  EXPECT_EQ((std::vector<std::string>{
                "META-INF/MANIFEST.MF: Main-Class: a.A\r\n"
                "Multi-Release: true\r\n\r\n",
                "META-INF/services/s.S: a.Provider\nb.Provider\n"}),
            generated);
  EXPECT_EQ((std::vector<std::string>{
                "left out the signature of 'app.jar' (1 file): merging "
                "changed its signed entries",
                "left out the signature of 'lib.jar' (2 files): merging "
                "invalidates it"}),
            plan.notes);
}

// With no libraries nothing is invalidated: signature, index and module descriptor stay, and each
// step points at the reader's own entry in the same position.
TEST(planMerge, keepsASingleJarAsItIs) {
  scratchDirectory dir;
  writeJar(dir / "app.jar", {{"META-INF/MANIFEST.MF", "Main-Class: a.A\n\n"},
                             {"META-INF/APP.SF", "signature"},
                             {"META-INF/INDEX.LIST", "index"},
                             {"module-info.class", "module"}});
  zipReader app(dir / "app.jar");
  mergePlan plan = planMerge({&app});
  ASSERT_EQ(4u, plan.steps.size());
  for (size_t i = 0; i < plan.steps.size(); i++) {
    EXPECT_EQ(&app.entries()[i], plan.steps[i].entry);
    EXPECT_FALSE(plan.steps[i].generated);
  }
  EXPECT_TRUE(plan.notes.empty());
}

TEST(planMerge, takesEachVersionFromTheJarJavaTakesItFrom) {
  scratchDirectory dir;
  const std::string mr = "Multi-Release: true\r\n\r\n";
  auto v = [](int version, const std::string& name) {
    return "META-INF/versions/" + std::to_string(version) + "/" + name;
  };
  writeJar(dir / "a.jar", {{"META-INF/MANIFEST.MF", mr},
                           {v(11, "X.class"), "a"},
                           {v(11, "d/"), ""},
                           {"Y.class", "a"}});
  // On Java 9 and 10, a.jar has no X: b.jar's version 9 is the one found.
  writeJar(dir / "b.jar", {{"META-INF/MANIFEST.MF", mr},
                           {"X.class", "b"},
                           {v(9, "X.class"), "b"},
                           {v(17, "Y.class"), "b"},
                           {"d/", ""},
                           {v(21, "Z.class"), "b"}});
  writeJar(dir / "c.jar", {{"META-INF/MANIFEST.MF", mr},
                           {v(10, "X.class"), "c"},
                           {v(8, "X.class"), "c"},
                           {v(17, "Z.class"), "c"},
                           {v(11, "d/"), ""}});
  // Not multi-release: Java reads its versions nowhere, so they go.
  writeJar(dir / "d.jar",
           {{v(9, "W.class"), "d"}, {v(9, "V.class"), "d"}, {"W.class", "d"}});
  zipReader a(dir / "a.jar"), b(dir / "b.jar"), c(dir / "c.jar"),
      d(dir / "d.jar");
  // Trace: b.jar keeps X.class and v9 X.class, as a.jar holds X only from 11, loses v17 Y.class to
  // a.jar's Y.class, and adds d/ and v21 Z.class. c.jar loses v10 and v8 X.class to b.jar's
  // X.class and keeps v17 Z.class, as b.jar's Z starts at 21. Its v11 d/ is a name already taken.
  // a.jar's v11 d/ is a directory, hence a plain name.
  mergePlan plan = planMerge({&a, &b, &c, &d});
  std::vector<std::string> names;
  for (const mergeStep& step : plan.steps) names.push_back(step.model().name);
  EXPECT_EQ((std::vector<std::string>{"META-INF/MANIFEST.MF", v(11, "X.class"),
                                      v(11, "d/"), "Y.class", "X.class",
                                      v(9, "X.class"), "d/", v(21, "Z.class"),
                                      v(17, "Z.class"), "W.class"}),
            names);
  // c.jar's v11 d/ is not counted: it goes as a taken name, not as a version.
  EXPECT_EQ(
      (std::vector<std::string>{
          "left out 1 versioned entry of 'b.jar' (first '" + v(17, "Y.class") +
              "') whose class or resource an earlier jar provides",
          "left out 2 versioned entries of 'c.jar' (first '" +
              v(10, "X.class") +
              "') whose class or resource an earlier jar provides",
          "left out 2 entries under META-INF/versions/ of 'd.jar' "
          "(first '" +
              v(9, "W.class") +
              "'): it is not multi-release, so Java reads no versions "
              "from it"}),
      plan.notes);

  // Where no jar is multi-release, versions are names like any other.
  mergePlan plain = planMerge({&d, &d});
  // The three entries of the first copy; the second copy's names are all taken, which gives no
  // note.
  EXPECT_EQ(3u, plain.steps.size());
  EXPECT_TRUE(plain.notes.empty());
}

}  // namespace
