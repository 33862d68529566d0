package mergeapp;

public class AppGreeter implements mergelib.Greeter {
  public String name() {
    return "application";
  }
}
