package shadow;

// The application's own Hello.
public class Hello {
  public static String who() {
    return "the application's Hello";
  }
}
