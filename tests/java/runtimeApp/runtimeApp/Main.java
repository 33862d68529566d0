package runtimeApp;

import java.sql.Driver;
import java.sql.DriverManager;
import java.time.LocalDate;
import java.time.format.DateTimeFormatter;
import java.util.Locale;

// Needs what a runtime linked for it must hold: java.sql, whose driver is
// found as a service provider, and locale data for German day names.
public class Main {
  public static void main(String[] args) throws Exception {
    Driver driver = DriverManager.getDriver("jdbc:fixture:memory");
    System.out.println("driver " + driver.getClass().getName());
    System.out.println("day " + DateTimeFormatter.ofPattern("EEEE", Locale.GERMAN)
        .format(LocalDate.of(2024, 3, 5)));
    System.out.println("home " + System.getProperty("java.home"));
  }
}
