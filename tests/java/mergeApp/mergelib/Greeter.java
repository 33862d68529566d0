package mergelib;

// A service that the application and the library both provide.
public interface Greeter {
  String name();
}
