package mergelib;

public class LibraryGreeter implements Greeter {
  public String name() {
    return "library";
  }
}
