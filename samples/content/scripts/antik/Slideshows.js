// The slideshows from a script: the intro, then the ending with its seven texts; the script goes
// on after each. Loaded as a library (loadScript("Slideshows")) by the tests, which record its steps:
// binds: log

function both() {
	log("start");
	playIntro();
	log("after the intro");
	playEnd(["The first words", "of the end.", "Second…", "Third", "Fourth", "Fifth", "Sixth"]);
	log("after the ending");
}
