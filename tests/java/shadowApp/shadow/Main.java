package shadow;

// Prints which copy of Hello the class path gave it.
public class Main {
  public static void main(String[] args) {
    System.out.println(Hello.who());
  }
}
