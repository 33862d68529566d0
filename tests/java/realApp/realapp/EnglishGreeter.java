package realapp;

/** The provider listed in META-INF/services/realapp.Greeter. */
public final class EnglishGreeter implements Greeter {
  @Override
  public String greet() {
    return "hello";
  }
}
