package shadow;

// A library's Hello, of the same name as the application's.
public class Hello {
  public static String who() {
    return "the library's Hello";
  }
}
