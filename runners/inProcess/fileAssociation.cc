/*
 * Binds two Java native methods, checkAssociation0 and addAssociation0, to C functions through the
 * methods table. Each stub copies its four Java strings into C strings that live for the call,
 * then forwards them. The C functions only echo the call to standard output when debug is set, and
 * checkAssociation always reports 0.
 */
#include "runners/inProcess/fileAssociation.h"

#include <cstdio>

#include "util/processGlobals.h"

namespace {

// Lets null arguments print as "(null)" instead of reaching printf's %s.
const char* shown(const char* s) { return s ? s : "(null)"; }

// The C strings of four Java strings, released when it goes out of scope.
class utfArguments {
 public:
  // A null jstring yields a null pointer, so callees get null rather than a JNI call on null.
  utfArguments(JNIEnv* env, jstring a, jstring b, jstring c, jstring d)
      : env(env), strings{a, b, c, d} {
    for (int i = 0; i < 4; i++)
      chars[i] =
          strings[i] ? env->GetStringUTFChars(strings[i], nullptr) : nullptr;
  }
  // Releases only the strings actually obtained, using the same env, so the object must not
  // outlive the native call.
  ~utfArguments() {
    for (int i = 0; i < 4; i++)
      if (chars[i]) env->ReleaseStringUTFChars(strings[i], chars[i]);
  }
  const char* operator[](int i) const { return chars[i]; }

 private:
  JNIEnv* env;
  jstring strings[4];
  const char* chars[4];
};

}  // namespace

// Names and signatures must match the Java native declarations: both take four strings, the first
// returns boolean, the second void.
JNINativeMethod methods[2] = {
    {const_cast<char*>("checkAssociation0"),
     const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                       "Ljava/lang/String;)Z"),
     reinterpret_cast<void*>(checkAssociation_stub)},
    {const_cast<char*>("addAssociation0"),
     const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                       "Ljava/lang/String;)V"),
     reinterpret_cast<void*>(addAssociation_stub)},
};

jboolean JNICALL checkAssociation_stub(JNIEnv* env, jclass, jstring a,
                                       jstring b, jstring c, jstring d) {
  utfArguments args(env, a, b, c, d);
  // Any nonzero result becomes JNI_TRUE.
  return checkAssociation(args[0], args[1], args[2], args[3]) ? JNI_TRUE
                                                              : JNI_FALSE;
}

void JNICALL addAssociation_stub(JNIEnv* env, jclass, jstring a, jstring b,
                                 jstring c, jstring d) {
  utfArguments args(env, a, b, c, d);
  addAssociation(args[0], args[1], args[2], args[3]);
}

void echoAssociationCall(const char* name, const char* a, const char* b,
                         const char* c, const char* d) {
  printf("%s(%s, %s, %s, %s)\n", name, shown(a), shown(b), shown(c), shown(d));
  // Flushed at once so each echoed call appears immediately.
  fflush(stdout);
}

// Neither deliverable changes the system: Unix desktops keep associations
// outside the application, and the Mac back-end records none.
int checkAssociation(const char* a, const char* b, const char* c,
                     const char* d) {
  if (debug) echoAssociationCall("checkAssociation", a, b, c, d);
  return 0;
}

void addAssociation(const char* a, const char* b, const char* c,
                    const char* d) {
  if (debug) echoAssociationCall("addAssociation", a, b, c, d);
}
