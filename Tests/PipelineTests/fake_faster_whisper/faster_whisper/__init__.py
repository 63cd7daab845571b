"""A scripted stand-in for faster_whisper: transcribes nothing, answers with
the segments and words of the JSON file named by FAKE_WHISPER_SCRIPT and
appends each call to FAKE_WHISPER_LOG."""
import json, os, time
from types import SimpleNamespace

def _script():
    with open(os.environ["FAKE_WHISPER_SCRIPT"], encoding="utf-8") as f:
        return json.load(f)

def _log(entry):
    path = os.environ.get("FAKE_WHISPER_LOG")
    if path:
        with open(path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

class WhisperModel:
    def __init__(self, model_size_or_path, device="auto", compute_type="default", **kwargs):
        _log({"call": "model", "model": model_size_or_path, "device": device,
              "compute_type": compute_type, "HF_HOME": os.environ.get("HF_HOME")})

    def transcribe(self, audio, **kwargs):
        script = _script()
        _log({"call": "transcribe", "audio": str(audio),
              **{k: v for k, v in kwargs.items() if isinstance(v, (str, int, float, bool))}})
        def segments():
            for i, seg in enumerate(script.get("segments", [])):
                if script.get("block_after") is not None and i >= script["block_after"]:
                    time.sleep(3600)
                words = [SimpleNamespace(word=w["word"], start=w["start"], end=w["end"],
                                         probability=w.get("probability", 0.9))
                         for w in seg.get("words", [])]
                yield SimpleNamespace(id=i, start=seg["start"], end=seg["end"], text=seg["text"],
                                      words=words)
        info = SimpleNamespace(language=script.get("language", "en"),
                               language_probability=1.0,
                               duration=script.get("duration", 0.0))
        return segments(), info
