package reallib;

/** A class of a library jar that the application finds through its manifest's Class-Path. */
public final class Library {
  public static String name() {
    return "reallib";
  }
}
