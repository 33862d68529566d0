package shadow;

// The Hello that the application keeps for newer Java versions.
public class Hello {
  public static String who() {
    return "the application's versioned Hello";
  }
}
