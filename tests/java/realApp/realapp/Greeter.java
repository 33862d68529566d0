package realapp;

/** A service whose provider the application's own jar declares. */
public interface Greeter {
  String greet();
}
